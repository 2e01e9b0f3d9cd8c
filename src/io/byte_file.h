// An output file written as bytes, for the CSV output.
#pragma once

#include <string>
#include <string_view>

namespace ozone {

class ByteFile {
public:
    // Opens `path` for writing from its start; failures name `shown_name`.
    ByteFile(const std::string& path, std::string shown_name);
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    // Throws RunFailure (status 12) when the bytes cannot be written.
    void write(std::string_view bytes);
    void close();

private:
    std::string shown_name_;
    int fd_ = -1;
};

}  // namespace ozone
