#pragma once
// Test helpers for the data store: the scoped time zone under its old name, and
// file permissions that hold for root too.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/ScopedTimeZone.h"

namespace storetest {

/// The scoped time zone of every test (tests/support/ScopedTimeZone.h).
using ScopedTimeZone = qnd::test::ScopedTimeZone;

/// Makes file permissions hold for the calling thread, for the life of the object,
/// even when the tests run as root: the capabilities that let root read any file are
/// taken out of the thread's effective set, and given back at the end.
class ScopedFilePermissions {
public:
    ScopedFilePermissions() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ScopedFilePermissions() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
    }
    ScopedFilePermissions(const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

}  // namespace storetest
