// Whether a read of a stream would wait: buffered bytes, a readable pipe, an
// empty pipe, and a pipe whose writer has gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/stream_input.h"

TEST(StreamInput, WaitingIsBufferedBytesOrAReadableDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FILE *in = fdopen(ends[0], "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(stream_input_waiting(in), 0);  // nothing written yet: a read would wait
  ASSERT_EQ(write(ends[1], "a\nb\n", 4), 4);
  EXPECT_EQ(stream_input_waiting(in), 1);  // in the pipe
  EXPECT_EQ(getc(in), 'a');
  EXPECT_EQ(stream_input_waiting(in), 1);  // the rest is in the stream's buffer
  for (int i = 0; i < 3; i++) getc(in);
  EXPECT_EQ(stream_input_waiting(in), 0);
  close(ends[1]);
  EXPECT_EQ(stream_input_waiting(in), 1);  // end of input does not wait either
  EXPECT_EQ(getc(in), EOF);
  fclose(in);
}
