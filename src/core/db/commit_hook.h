#pragma once
#include <functional>

namespace vendara {

class UniversalConnection;

// A write that must stand or fall with the next commit this thread makes (an audit row beside
// the change it records). While a ScopedCommitHook lives, the first commit on this thread runs
// `write` on the committing connection just before committing, inside the same transaction;
// a commit that then fails takes the row with it. Later commits run nothing.
class ScopedCommitHook {
public:
    explicit ScopedCommitHook(std::function<void(UniversalConnection&)> write);
    ~ScopedCommitHook();
    ScopedCommitHook(const ScopedCommitHook&) = delete;
    ScopedCommitHook& operator=(const ScopedCommitHook&) = delete;

    // While one lives, this thread's commits run no hook: a write of its own (a refusal's audit
    // row) must not carry the rows that wait for the action's commit.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        ScopedCommitHook* saved_;
    };

    // Whether a commit carried the write.
    bool written() const { return written_; }

    // Called by UniversalConnection::commit before and after it commits.
    static void before_commit(UniversalConnection& conn);
    static void after_commit();

private:
    std::function<void(UniversalConnection&)> write_;
    ScopedCommitHook* outer_ = nullptr;
    bool pending_ = false;  // written into the open transaction, commit not yet done
    bool written_ = false;
};

}  // namespace vendara
