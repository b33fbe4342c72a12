// A console host on a pipe, for tests of the console display.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/host.h"

namespace consolefixture {

namespace ui = platform::ui;

// The read end of a pipe as an input stream, and its write end for the test.
class PipeInput {
  public:
    PipeInput() : buffer_(), stream_(&buffer_) {
        EXPECT_EQ(::pipe(fds_), 0);
        buffer_.fd = fds_[0];
    }
    ~PipeInput() {
        close();
        ::close(fds_[0]);
    }
    std::istream& stream() { return stream_; }
    void send(std::string_view text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void close() {
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
            fds_[1] = -1;
        }
    }

  private:
    struct FdBuffer : std::streambuf {
        int fd = -1;
        char data[256];
        int_type underflow() override {
            const ssize_t n = ::read(fd, data, sizeof data);
            if (n <= 0) {
                return traits_type::eof();
            }
            setg(data, data, data + n);
            return traits_type::to_int_type(data[0]);
        }
    };
    int fds_[2] = {-1, -1};
    FdBuffer buffer_;
    std::istream stream_;
};

inline std::size_t countOf(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A console host on a pipe for a window test; the input is closed at the end so its reader
// can finish.
class ConsoleWindowTest : public uitest::UiTest {
  protected:
    ~ConsoleWindowTest() override { input_.close(); }

    PipeInput input_;
    std::ostringstream out_;
    platform::console::ConsoleHost console_{input_.stream(), out_};

  private:
    ui::ScopedHost consoleGuard_{console_};
};

}  // namespace consolefixture
