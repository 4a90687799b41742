// The feedback chat with the developers. So far only the reset that sign-out
// calls exists.
#pragma once

namespace vantry {

class FeedbackService {
 public:
  static FeedbackService &shared();
  // Empties the messages and forgets the load state and error.
  void reset();

 private:
  FeedbackService() = default;
};

}  // namespace vantry
