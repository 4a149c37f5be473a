/*
 * Exercises the folder lock and the atomic file write. A lock held through a separate open file
 * description makes lockFolder wait out a shortened default wait and then throw a FileError that
 * names the lock file. Locks taken inside one process nest, and the file stays locked until the
 * last FileLock goes away. writeFileAtomic, run as an ordinary user against a read-only file,
 * fails with the message chosen by its WriteFailure mode and leaves the file's content and
 * permission bits as they were.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/file_lock.h"
#include "fileio/files.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"
#include "util/errors.h"
#include "util/text.h"

using namespace halvex;
using halvex::test::OrdinaryUser;
using halvex::test::TempDir;

namespace {

// Restores the lock's default wait after a test shortened it.
struct ShortWait {
    // The member initializer runs before the constructor body, so the default wait is saved before
    // it is shortened.
    std::chrono::milliseconds saved = FileLock::defaultWait();
    // A wait of 150 ms keeps the give-up case short while still making lockFolder wait.
    ShortWait() { FileLock::setDefaultWait(std::chrono::milliseconds(150)); }
    ~ShortWait() { FileLock::setDefaultWait(saved); }
};

}  // namespace

TEST(FileLock, AnotherHolderMakesItWaitThenGiveUpNamingTheFile) {
    TempDir dir;
    ShortWait shortWait;
    const std::string lockFile = folderLockPath(dir.path());
    // Another open file description stands for another process.
    int other = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    // flock locks belong to the open file description, so this descriptor conflicts with
    // lockFolder even though both are in the same process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    try {
        FileLock lock = lockFolder(dir.path());
        FAIL() << "taken while another holds it";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot lock file " + lockFile +
                                             ": another Halvex is busy with these files.  Nothing was written; please "
                                             "try again.");
    }
    ::close(other);
    // Closing the other descriptor drops its flock, so the same call now succeeds.
    FileLock lock = lockFolder(dir.path());
    EXPECT_TRUE(lock.held());
}

TEST(FileLock, ReentrantWithinAProcessAndReleasedByTheLastHolder) {
    TempDir dir;
    ShortWait shortWait;
    const std::string lockFile = folderLockPath(dir.path());
    int other = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    {
        FileLock outer = lockFolder(dir.path());
        {
            // The same file by another path: still the lock this process holds.
            FileLock inner(dir.path() + "./.halvex.lock");
            EXPECT_TRUE(inner.held());
        }
        // A non-blocking probe through the independent descriptor still fails, which shows that
        // destroying the inner holder did not release the file.
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "released with the inner holder";
    }
    // Once the outer holder is gone the probe gets the lock, so the last holder did release it.
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

TEST(AtomicWrite, AFileTheUserMayNotWriteIsNotReplaced) {
    struct Case {
        const char* name;
        WriteFailure how;
        std::string message;  // with %s for the path
    };
    for (const Case& c : {Case{"plain list", WriteFailure::CannotCreate, "Cannot create file %s"},
                          Case{"INI file", WriteFailure::RuntimeText, "File access denied"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("kept.hvx", "mine\r\n");
        ::chmod(dir.file("kept.hvx").c_str(), 0444);
        std::string error;
        {
            // The ordinary user lives only inside this block, so the checks that follow read the
            // file with the test's own rights.
            OrdinaryUser user(dir.path());
            if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
            try {
                writeFileAtomic(dir.file("kept.hvx"), "theirs\r\n", c.how);
            } catch (const FileError& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, format(c.message, dir.file("kept.hvx")));
        EXPECT_EQ(dir.read("kept.hvx"), "mine\r\n");
        struct stat st;
        ASSERT_EQ(::stat(dir.file("kept.hvx").c_str(), &st), 0);
        // The permission bits must stay at 0444 as well, so the original file was neither replaced
        // nor re-created.
        EXPECT_EQ(st.st_mode & 0777, 0444u);
    }
}
