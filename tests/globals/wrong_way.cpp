// A library with a variable that the allow-list does not name, for the test
// that the check refuses it.
namespace wrong_way {
int counter = 0;
}

int bump() {
    return ++wrong_way::counter;
}
