// The voice-note recorder on the private sound server: pointed at one of its
// inputs, and a take that runs until it holds some seconds.
#pragma once

#include <gtest/gtest.h>

#include "platform/media/AudioRecorder.h"
#include "support/PrivateSoundServer.h"
#include "support/Waits.h"

namespace vantry_test {

// False when there is no server (the caller skips with its whyNot()).
inline bool recordFromInput(SoundInput input) {
  if (!PrivateSoundServer::shared().started()) return false;
  EXPECT_TRUE(PrivateSoundServer::shared().useInput(input));
  platform::AudioRecorder::setPreferredInput(PrivateSoundServer::inputId(input));
  return true;
}

// Starts a take and waits until it holds `seconds`; false when it did not
// start or stopped first. The take keeps running.
inline bool recordAtLeast(platform::AudioRecorder &recorder, double seconds) {
  recorder.start();
  if (!runUntil([&] { return recorder.isRecording.get() || recorder.errorMessage.get(); })) return false;
  if (!recorder.isRecording.get()) return false;
  return runUntil([&] { return recorder.recordingDuration.get() >= seconds || !recorder.isRecording.get(); }) &&
         recorder.isRecording.get();
}

}  // namespace vantry_test
