#include "forms/uKvCBTM.h"
#include "platform/vcl/Controls.h"

#include <gtest/gtest.h>

using namespace vadiro;

namespace {

class TCounter {
public:
    int Add(int Value) { return FTotal += Value; }
    int Total() const { return FTotal; }
    void Answer(vcl::TMessage& Message) { Message.Result = Message.Msg + FTotal; }

private:
    int FTotal = 0;
};

// A routine that takes a callback and no user data.
int CallTwice(const std::function<int(int)>& Callback) {
    Callback(1);
    return Callback(2);
}

TEST(MakeInstruction, CallsTheMethodOnItsObject) {
    TCounter c;
    auto add = MakeInstruction(&c, &TCounter::Add);
    EXPECT_EQ(CallTwice(add), 3);
    EXPECT_EQ(c.Total(), 3);
    auto total = MakeInstruction(&c, &TCounter::Total);
    EXPECT_EQ(total(), 3);
    // A method taking a message by reference works as a window procedure.
    vcl::TWndMethod proc = MakeInstruction(&c, &TCounter::Answer);
    vcl::TMessage m{100, 0, 0, 0};
    proc(m);
    EXPECT_EQ(m.Result, 103);
    FreeInstruction(add);
    EXPECT_FALSE(add);
}

} // namespace
