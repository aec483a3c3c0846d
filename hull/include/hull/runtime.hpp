#pragma once
// What a plug-in may ask of the running application.

namespace hull {

class Runtime {
 public:
  virtual ~Runtime() = default;
};

}  // namespace hull
