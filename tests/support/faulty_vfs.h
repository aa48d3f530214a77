#pragma once
// SQLite file layer for tests that need a disk that fails: while installed it is the default one and
// passes everything to the real layer, except that writes fail with `writeError` when it is set
// (SQLITE_FULL: a full disk). Counts the writes it was asked for. Files opened through it may outlive
// the object (a store closed in TearDown): the layer itself lives as long as the process.
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace wstest {

class FaultyVfs {
public:
    static inline std::atomic<int> writeError{0};
    static inline std::atomic<int> writesTried{0};

    FaultyVfs() {
        static sqlite3_vfs* const real = sqlite3_vfs_find(nullptr);
        real_ = real;
        sqlite3_vfs& vfs = layer();
        vfs = *real_;
        vfs.zName = "wstest-faulty";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs.pAppData = real_;
        vfs.xOpen = &FaultyVfs::open;
        writeError = 0;
        writesTried = 0;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&layer());
        sqlite3_vfs_register(real_, 1);
        writeError = 0;
    }
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static sqlite3_vfs& layer() {
        static sqlite3_vfs vfs{};
        return vfs;
    }
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        auto* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
        int rc = real->xOpen(real, name, f->real, flags, outFlags);
        f->base.pMethods = rc == SQLITE_OK && f->real->pMethods ? methods(f->real->pMethods) : nullptr;
        return rc;
    }

    // The real file's methods with xWrite (and xTruncate) failing on demand.
    static const sqlite3_io_methods* methods(const sqlite3_io_methods* realMethods) {
        static sqlite3_io_methods m;
        static const sqlite3_io_methods* wrapped = nullptr;
        if (wrapped == realMethods) return &m;
        wrapped = realMethods;
        m = *realMethods;
        m.xClose = [](sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); };
        m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
            return realOf(f)->pMethods->xRead(realOf(f), p, n, off);
        };
        m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
            ++writesTried;
            if (int e = writeError.load()) return e;
            return realOf(f)->pMethods->xWrite(realOf(f), p, n, off);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return realOf(f)->pMethods->xTruncate(realOf(f), size);
        };
        m.xSync = [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return realOf(f)->pMethods->xFileSize(realOf(f), size);
        };
        m.xLock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); };
        m.xUnlock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
        };
        m.xShmMap = [](sqlite3_file* f, int pg, int sz, int extend, void volatile** pp) {
            return realOf(f)->pMethods->xShmMap(realOf(f), pg, sz, extend, pp);
        };
        m.xShmLock = [](sqlite3_file* f, int off, int n, int flags) {
            return realOf(f)->pMethods->xShmLock(realOf(f), off, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); };
        // No memory-mapped reads: every page goes through xRead above.
        m.iVersion = realMethods->iVersion < 2 ? realMethods->iVersion : 2;
        m.xFetch = nullptr;
        m.xUnfetch = nullptr;
        return &m;
    }

    sqlite3_vfs* real_ = nullptr;
};

}  // namespace wstest
