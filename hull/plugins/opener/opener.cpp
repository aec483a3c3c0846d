#include "opener/opener.hpp"

#include "hull_scripts.hpp"

namespace hull::opener {
namespace {

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(Options options) : options_(options) {}

  std::string_view name() const override { return "opener"; }

  std::vector<std::string_view> page_scripts() const override {
    if (!options_.intercept_links) return {};
    return {js::kOpenerClicks};
  }

  bool invoke(PluginCall&) override { return false; }

 private:
  Options options_;
};

}  // namespace

std::unique_ptr<Plugin> make_plugin(Options options) {
  return std::make_unique<OpenerPlugin>(options);
}

}  // namespace hull::opener
