#include "base/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/check.hpp"

namespace rt {

namespace {

constexpr std::size_t BUFFER_BYTES = 1 << 16;

// The temporaries not yet committed, where a signal handler can reach them.
// A handler sees only what is global, so this table is the one process-wide
// state of the programs: it holds names, never results. A slot is free (0),
// being filled (1) or names a live temporary (2).
constexpr int SLOTS = 32;
constexpr std::size_t NAME_BYTES = 4096;
struct TemporaryTable {
    std::atomic<int> state[SLOTS];
    char name[SLOTS][NAME_BYTES];
};
TemporaryTable& temporaries() {
    static TemporaryTable table{};
    return table;
}

int reserve_slot(const std::string& absolute) {
    if (absolute.size() >= NAME_BYTES) return SLOTS;  // kept out of the table; still removed on a normal failure
    TemporaryTable& t = temporaries();
    for (int k = 0; k < SLOTS; ++k) {
        int expected = 0;
        if (t.state[k].compare_exchange_strong(expected, 1)) {
            std::memcpy(t.name[k], absolute.c_str(), absolute.size() + 1);
            t.state[k].store(2);
            return k;
        }
    }
    return SLOTS;
}

extern "C" void remove_temporaries_and_end(int sig) {
    TemporaryTable& t = temporaries();
    for (int k = 0; k < SLOTS; ++k)
        if (t.state[k].load() == 2) ::unlink(t.name[k]);
    // The handler was installed for one delivery: the signal now ends the
    // process as it would have, and the parent sees which signal it was.
    ::raise(sig);
}

std::string reason(int error) { return std::strerror(error); }

}  // namespace

OutputError::OutputError(const std::string& file, const std::string& action, int error)
    : Stop(" " + file + " " + action + ": " + reason(error) +
               ". The run stopped; the files of an earlier run are left as they were.",
           1),
      file_(file),
      error_(error) {}

void TemporaryName::take(const std::string& final_path) {
    discard();
    // Found before the work rather than at the rename at its end.
    std::error_code dir_ec;
    if (std::filesystem::is_directory(final_path, dir_ec)) throw OutputError(final_path, "cannot be replaced", EISDIR);
    final_ = final_path;
    temporary_ = final_path + ".partial";
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(temporary_, ec).string();
    slot_ = reserve_slot(ec ? temporary_ : absolute);
}

void TemporaryName::release_slot() noexcept {
    if (slot_ >= 0 && slot_ < SLOTS) temporaries().state[slot_].store(0);
    slot_ = -1;
}

void TemporaryName::commit() {
    if (!pending()) return;
    if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw OutputError(final_, "cannot be put in place", error);
    }
    release_slot();
}

void TemporaryName::discard() noexcept {
    if (!pending()) return;
    ::unlink(temporary_.c_str());
    release_slot();
}

void OutputFile::create(const std::string& path) {
    abandon();
    name_.take(path);
    fd_ = ::open(name_.temporary().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        name_.discard();
        throw OutputError(path, "cannot be created", error);
    }
    buffer_.clear();
    buffer_.reserve(BUFFER_BYTES);
    appended_ = 0;
}

void OutputFile::write_all(const char* p, std::size_t n, std::uint64_t offset, bool positioned) {
    while (n > 0) {
        const ssize_t done = positioned ? ::pwrite(fd_, p, n, static_cast<off_t>(offset)) : ::write(fd_, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // The temporary goes with its owner (abandon), on the thread
            // that owns it.
            throw OutputError(path(), "cannot be written", done < 0 ? errno : ENOSPC);
        }
        p += done;
        n -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
}

void OutputFile::write(std::string_view bytes) {
    RT_CHECK_GE(fd_, 0, "write to the output file \"" + path() + '"');
    appended_ += bytes.size();
    if (buffer_.size() + bytes.size() > BUFFER_BYTES) flush();
    if (bytes.size() >= BUFFER_BYTES) {
        write_all(bytes.data(), bytes.size(), 0, false);
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputFile::write_at(std::uint64_t offset, const void* bytes, std::size_t n) {
    RT_CHECK_GE(fd_, 0, "write to the output file \"" + path() + '"');
    write_all(static_cast<const char*>(bytes), n, offset, true);
}

void OutputFile::flush() {
    if (fd_ < 0 || buffer_.empty()) return;
    write_all(buffer_.data(), buffer_.size(), 0, false);
    buffer_.clear();
}

void OutputFile::commit() {
    complete();
    put_in_place();
}

void OutputFile::complete() {
    if (fd_ < 0) return;
    flush();
    // A write the device refuses late (a full disk behind a cache, a quota,
    // a network file system) shows at the sync or at the close.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        const std::string file = path();
        abandon();
        throw OutputError(file, "cannot be written", error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        name_.discard();
        throw OutputError(path(), "cannot be closed", error);
    }
}

void OutputFile::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    name_.discard();
}

void write_whole_file(const std::string& path, std::string_view bytes) {
    OutputFile out(path);
    out.write(bytes);
    out.commit();
}

void remove_temporaries_on_signals() {
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGXCPU}) ::sigaction(sig, &action, nullptr);
}

}  // namespace rt
