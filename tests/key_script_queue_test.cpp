// The script queue both backends take keys from: arrival by read number,
// the waiting read's jump, and the flush.
#include "platform/key_script_queue.h"

#include <gtest/gtest.h>

#include "platform/terminal.h"

namespace {

using platform::KeyScriptQueue;
using platform::kNoKey;

TEST(KeyScriptQueue, KeysArriveJustBeforeTheirReadOldestFirst) {
    KeyScriptQueue q;
    q.setScript({{3, 13}, {2, 6}, {3, 4}, {2, 2}});  // same-read events keep their order
    EXPECT_EQ(q.readNow(), kNoKey);                  // read 1
    EXPECT_EQ(q.readNow(), 6);                       // read 2: 6 and 2 arrive
    EXPECT_EQ(q.readNow(), 2);                       // read 3: 13 and 4 join behind 2
    EXPECT_EQ(q.readNow(), 13);
    EXPECT_EQ(q.readNow(), 4);
    EXPECT_EQ(q.readNow(), kNoKey);
    EXPECT_EQ(q.clock(), 6);
    EXPECT_TRUE(q.spent());
}

TEST(KeyScriptQueue, AWaitingReadJumpsToTheNextKeyAndGivesUpWhenNoneIsLeft) {
    KeyScriptQueue q;
    q.setScript({{1000, 0}, {1000, 9}});
    int key = -5;
    ASSERT_TRUE(q.readWaiting(key));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(q.clock(), 1000);
    ASSERT_TRUE(q.readWaiting(key));  // the other key already waits: no jump
    EXPECT_EQ(key, 9);
    EXPECT_EQ(q.clock(), 1001);
    EXPECT_FALSE(q.readWaiting(key));
    EXPECT_EQ(q.clock(), 1001);  // nothing read
}

TEST(KeyScriptQueue, AFlushDropsWhatWaitsNotWhatIsToCome) {
    KeyScriptQueue q;
    q.setScript({{1, 13}, {1, 4}, {2, 6}});
    EXPECT_EQ(q.readNow(), 13);
    q.flush();
    EXPECT_EQ(q.readNow(), 6);
    EXPECT_EQ(q.lastEventRead(), 2);
}

}  // namespace
