/*
 * Reads training data files with every record checked, and writes whole records to them. read_data
 * checks the header, then decodes the file chunk by chunk and hands over record after record until
 * the first fault. DataWriter keeps the number of whole records in records_, and the file's proper
 * end follows from it; a failed write is undone by cutting back to that point. create or append
 * has to succeed before write, as they open the descriptor it uses.
 */
#include "datagen/data_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace datagen {

namespace {

// Records read at a time.
constexpr std::size_t CHUNK_RECORDS = 8192;

std::string system_error(const std::string& path, const char* what) {
    // Reads errno, so it has to be called before another system call can change it.
    return path + ": " + what + ": " + std::strerror(errno);
}

std::string fault_text(const std::string& path, std::size_t offset, const std::string& what) {
    return path + ": byte " + std::to_string(offset) + ": " + what;
}

// Reads up to `n` bytes, fewer only at the end of the file; -1 on an error.
long read_full(int fd, uint8_t* to, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        // A read may return fewer bytes than asked for before the end, so only 0 is taken as the
        // end of the file.
        const ssize_t r = ::read(fd, to + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long>(got);
}

// Opens `path` for reading as a regular file, without waiting; the
// descriptor, or -1 with the message in `error`.
int open_regular(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = system_error(path, "cannot open");
        return -1;
    }
    struct stat st {};
    // Tests the open descriptor, not the path, so the file checked is the one read even if the
    // path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::optional<std::string> read_data(const std::string& path,
                                     const std::function<void(const Sample&)>& each) {
    std::string error;
    const int fd = open_regular(path, error);
    if (fd < 0) return error;
    // Closes the descriptor on every return below, and when `each` throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    Header h{};
    const long got = read_full(fd, h.data(), h.size());
    if (got < 0) return system_error(path, "cannot read");
    if (got < static_cast<long>(HEADER_SIZE))
        return fault_text(path, static_cast<std::size_t>(got),
                          "the header is cut short (" + std::to_string(got) + " of " +
                              std::to_string(HEADER_SIZE) + " bytes)");
    if (const auto f = check_header(h.data())) return fault_text(path, f->offset, f->what);

    std::vector<uint8_t> chunk(CHUNK_RECORDS * RECORD_SIZE);
    std::size_t offset = HEADER_SIZE;
    Sample s{};
    for (;;) {
        const long n = read_full(fd, chunk.data(), chunk.size());
        if (n < 0) return system_error(path, "cannot read");
        const std::size_t whole = static_cast<std::size_t>(n) / RECORD_SIZE;
        for (std::size_t i = 0; i < whole; ++i, offset += RECORD_SIZE) {
            // A fault's offset counts from its record, so the record's own place is added: byte 25
            // of record 2 is reported as 16 + 2 * 32 + 25 = 105.
            if (const auto f = decode(chunk.data() + i * RECORD_SIZE, s))
                return fault_text(path, offset + f->offset,
                                  "record " + std::to_string((offset - HEADER_SIZE) / RECORD_SIZE) +
                                      ": " + f->what);
            // The same sample is filled again for the next record, so `each` must copy what it
            // wants to keep.
            each(s);
        }
        // The chunk is a whole number of records, so a remainder means a short read, at the end of
        // the file.
        if (const std::size_t rest = static_cast<std::size_t>(n) % RECORD_SIZE; rest != 0)
            return fault_text(path, offset,
                              "the last record is cut short (" + std::to_string(rest) + " of " +
                                  std::to_string(RECORD_SIZE) + " bytes)");
        // When the records exactly fill the last chunk, one more read gets 0 bytes and ends here.
        if (static_cast<std::size_t>(n) < chunk.size()) return std::nullopt;
    }
}

DataWriter::~DataWriter() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> DataWriter::open(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return errno == EEXIST ? path + ": exists already" : system_error(path, "cannot open");
    fd_ = fd;
    path_ = path;
    return std::nullopt;
}

std::optional<std::string> DataWriter::create(const std::string& path) {
    // O_EXCL makes the file this call's own, so the unlink after a failed write cannot remove an
    // earlier one.
    if (auto error = open(path, O_CREAT | O_EXCL)) return error;
    const Header h = header();
    size_t written = 0;
    while (written < h.size()) {
        const ssize_t w = ::write(fd_, h.data() + written, h.size() - written);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            // The message is built first, as close and unlink may change errno.
            const std::string error = system_error(path, "cannot write");
            ::close(fd_);
            // Keeps the destructor from closing the descriptor a second time.
            fd_ = -1;
            ::unlink(path.c_str());
            return error;
        }
        written += static_cast<std::size_t>(w);
    }
    records_ = 0;
    return std::nullopt;
}

std::optional<std::string> DataWriter::append(const std::string& path) {
    struct stat st {};
    // Only a missing file is created; other stat errors are left for read_data to report.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return create(path);
    uint64_t held = 0;
    if (auto error = read_data(path, [&](const Sample&) { ++held; })) return error;
    // Without O_CREAT or O_TRUNC the records already there are kept.
    if (auto error = open(path, 0)) return error;
    // Past the records just checked, whatever came after them since.
    if (::lseek(fd_, static_cast<off_t>(HEADER_SIZE + held * RECORD_SIZE), SEEK_SET) < 0)
        return system_error(path, "cannot seek");
    records_ = held;
    return std::nullopt;
}

std::optional<std::string> DataWriter::write(std::span<const RecordBytes> records) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    const std::size_t size = records.size() * RECORD_SIZE;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t w = ::write(fd_, bytes + written, size - written);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            std::string error = system_error(path_, "cannot write");
            // records_ does not yet count this batch, so this is the end of the last whole one:
            // with 100 records, 16 + 100 * 32 = 3216. The seek is needed too, as ftruncate leaves
            // the file position where it was.
            const off_t before = static_cast<off_t>(HEADER_SIZE + records_ * RECORD_SIZE);
            if (::ftruncate(fd_, before) != 0 || ::lseek(fd_, before, SEEK_SET) < 0)
                error += "; and the records written in part could not be cut off: " +
                         std::string(std::strerror(errno));
            return error;
        }
        written += static_cast<std::size_t>(w);
    }
    records_ += records.size();
    return std::nullopt;
}

} // namespace datagen
