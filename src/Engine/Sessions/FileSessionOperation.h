#pragma once

class FileSession;

// A change that concerns open files, applied by the engine to each session
// in turn: the active one first, then the others from the oldest to the
// newest. The caller builds it on the stack with its parameters and reads any
// result from it afterwards. The concrete operations live in the namespace
// FileSessionOperations.
class FileSessionOperation
{
public:
    virtual ~FileSessionOperation() = default;
    virtual void apply(FileSession& session) = 0;
};

// A question put to the open files in the same order; the engine stops at
// the first session for which it answers true.
class FileSessionQueryOperation
{
public:
    virtual ~FileSessionQueryOperation() = default;
    virtual bool apply(FileSession& session) = 0;
};
