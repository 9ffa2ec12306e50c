// Training data files: read whole with every record checked, and written a
// game at a time, so that the file always holds whole records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "datagen/format.h"

namespace datagen {

// Reads the data file at `path`, calling `each` with every record in order.
// When the file is refused, the message names it and the byte offset of its
// first fault (`each` has then seen the records before it). Only a regular
// file is read, and opening never waits (a FIFO would).
std::optional<std::string> read_data(const std::string& path,
                                     const std::function<void(const Sample&)>& each);

// A data file open for writing.
class DataWriter {
  public:
    DataWriter() = default;
    ~DataWriter();
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    // Creates `path` with its header; an existing file is refused and kept.
    std::optional<std::string> create(const std::string& path);
    // Opens `path` to add records after those it holds, which are read and
    // checked first (a file read_data refuses is refused); a missing file is
    // created.
    std::optional<std::string> append(const std::string& path);

    // The records in the file: those it held, and those written since.
    uint64_t records() const { return records_; }

    // Adds `records` at the end, whole; when they cannot all be written,
    // the file is cut back to its size before, and the message.
    std::optional<std::string> write(std::span<const RecordBytes> records);

  private:
    std::optional<std::string> open(const std::string& path, int flags);

    std::string path_;
    int fd_ = -1;
    uint64_t records_ = 0;
};

} // namespace datagen
