/*
 * Decides which calls a page may make and matches the glob patterns those decisions rest on.
 * `Authority` first says whether a command is checked, then `resolve_access` finds the grants that
 * apply to the caller, and `scopes_for` turns those grants into scopes. `url_scope_allows` then
 * tests a URL against the scopes' deny and allow entries. `LabelPattern` compiles patterns made of
 * "*", "?", "[...]" classes and "\" escapes into elements over UTF-8 characters. It matches them
 * by a single backtracking point, and falls back to plain equality when the pattern has no special
 * syntax.
 */
#include "hull/acl.hpp"

#include <algorithm>
#include <string>

namespace hull {
namespace {

// `length` is always at least 1, so callers that add it to an offset always move forward.
struct Decoded {
  char32_t ch;
  std::size_t length;
};

// Bytes that do not start a well-formed UTF-8 sequence stand for themselves, mapped above the
// last code point, so a label with stray bytes still matches "*" or "?" one byte at a time and
// never equals a real character.
constexpr char32_t kStrayByteBase = 0x110000;

// Decodes one character at `at`, which must be inside `text`. For the bytes C3 A9, the lead gives
// C3 & 1F = 3, and (3 << 6) | (A9 & 3F) = 0xE9, with length 2. Overlong forms, surrogates, values
// past 0x10FFFF, a bad continuation byte and a truncated tail all come back as one stray byte.
Decoded decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const Decoded stray{kStrayByteBase + lead, 1};
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t ch;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    ch = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    ch = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    ch = lead & 0x07;
  } else {
    return stray;
  }
  if (at + length > text.size()) return stray;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return stray;
    ch = (ch << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by sequence length: C0 80 decodes to 0, which is below 0x80, so that overlong form is
  // refused.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kSmallest[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return stray;
  return {ch, length};
}

Error pattern_error(std::string_view pattern, std::string_view what, std::size_t at) {
  return Error{"invalid pattern \"" + std::string(pattern) + "\": " + std::string(what) +
               " at byte " + std::to_string(at)};
}

// The origin kinds must agree. For a remote page, the grant's URL is used as a pattern against the
// page address; a local grant ignores URLs. Then a matching webview label or a matching window
// label is enough, and a grant with both lists empty never applies.
bool grant_applies(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const Origin& origin) {
  if (grant.origin.kind != origin.kind) return false;
  if (origin.kind == Origin::Kind::Remote) {
    // Remote patterns are rare and come from configuration, so they are compiled per call.
    const auto pattern = LabelPattern::compile(grant.origin.url);
    // A remote pattern that fails to compile makes the grant not apply, rather than reporting an
    // error.
    if (!pattern || !pattern.value().matches(origin.url)) return false;
  }
  const auto label_is = [](std::string_view label) {
    return [label](const LabelPattern& pattern) { return pattern.matches(label); };
  };
  return std::any_of(grant.webviews.begin(), grant.webviews.end(), label_is(webview_label)) ||
         std::any_of(grant.windows.begin(), grant.windows.end(), label_is(window_label));
}

bool url_entry_matches(const ScopeValue& entry, std::string_view url,
                       std::optional<std::string_view> program) {
  // An entry says nothing about programs, so it only speaks for calls that name none.
  if (program) return false;
  // Only an object entry whose "url" is a string takes part; any other shape is skipped instead of
  // failing.
  if (!entry.is_object()) return false;
  const auto found = entry.find("url");
  if (found == entry.end() || !found->is_string()) return false;
  const auto pattern = LabelPattern::compile(found->get_ref<const std::string&>());
  return pattern && pattern.value().matches(url);
}

}  // namespace

// `literal` stays true only when the pattern uses none of "*", "?", "[" or "\". In that case
// `matches` compares the raw text directly and never walks elements. A run such as "**" collapses
// into a single `AnyRun`, which changes nothing about what matches but saves backtracking steps.
Result<LabelPattern> LabelPattern::compile(std::string_view pattern) {
  const auto element_of = [](Element::Kind kind, char32_t ch = 0) {
    Element element;
    element.kind = kind;
    element.ch = ch;
    return element;
  };
  std::vector<Element> elements;
  bool literal = true;
  std::size_t i = 0;

  // One character, honouring a "\" escape; fails only when the escape has nothing after it.
  const auto take_char = [&](char32_t& out) -> bool {
    if (pattern[i] == '\\') {
      if (i + 1 >= pattern.size()) return false;
      ++i;
    }
    const Decoded d = decode(pattern, i);
    out = d.ch;
    i += d.length;
    return true;
  };

  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '*') {
      literal = false;
      ++i;
      if (elements.empty() || elements.back().kind != Element::Kind::AnyRun) {
        elements.push_back(element_of(Element::Kind::AnyRun));
      }
    } else if (c == '?') {
      literal = false;
      ++i;
      elements.push_back(element_of(Element::Kind::AnyChar));
    } else if (c == '[') {
      literal = false;
      const std::size_t start = i++;
      Element element = element_of(Element::Kind::Class);
      // A "!" or "^" right after "[" negates the class, so "[!a]" accepts any character except
      // 'a'.
      if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        element.negated = true;
        ++i;
      }
      bool first = true;
      for (;;) {
        if (i >= pattern.size()) return pattern_error(pattern, "unclosed \"[\"", start);
        // A "]" as the first member is taken literally, so "[]a]" accepts ']' or 'a'.
        if (pattern[i] == ']' && !first) {
          ++i;
          break;
        }
        first = false;
        char32_t low;
        if (!take_char(low)) return pattern_error(pattern, "unclosed \"[\"", start);
        char32_t high = low;
        // A dash before "]" is a member, not a range: "[a-]" lists 'a' and '-', while "[a-c]"
        // stores the pair (a, c).
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
          const std::size_t dash = i++;
          if (!take_char(high)) return pattern_error(pattern, "unclosed \"[\"", start);
          // Ranges compare code points, so "[z-a]" fails here, reporting the byte offset of the
          // dash.
          if (high < low) return pattern_error(pattern, "reversed range", dash);
        }
        element.ranges.emplace_back(low, high);
      }
      elements.push_back(std::move(element));
    } else {
      // An escape makes the pattern non-literal because `text_` keeps the backslash: for "a\*" to
      // match "a*", the elements must be walked rather than the raw text compared.
      if (c == '\\') literal = false;
      const std::size_t at = i;
      char32_t ch;
      if (!take_char(ch)) return pattern_error(pattern, "\"\\\" with nothing to escape", at);
      elements.push_back(element_of(Element::Kind::Char, ch));
    }
  }
  return LabelPattern(std::string(pattern), std::move(elements), literal);
}

bool LabelPattern::matches(std::string_view label) const {
  return literal_ ? label == text_ : matches_elements(label);
}

// Walks the elements and the label together, decoding the label one character at a time. A `Char`,
// `AnyChar` or `Class` element consumes one character when it accepts it. An `AnyRun` consumes
// nothing here; the fallback below grows it instead.
bool LabelPattern::matches_elements(std::string_view label) const {
  const auto accepts = [](const Element& element, char32_t ch) {
    switch (element.kind) {
      case Element::Kind::Char:
        return element.ch == ch;
      case Element::Kind::AnyChar:
        return true;
      case Element::Kind::Class: {
        const bool listed = std::any_of(
            element.ranges.begin(), element.ranges.end(),
            [ch](const auto& range) { return range.first <= ch && ch <= range.second; });
        return listed != element.negated;
      }
      case Element::Kind::AnyRun:
        break;
    }
    return false;
  };

  // Greedy walk with one resumption point: only the latest "*" ever needs to give back
  // characters, so matching stays linear in practice and never recurses.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t e = 0;
  std::size_t t = 0;
  std::size_t star_element = kNone;
  std::size_t star_text = 0;
  while (t < label.size()) {
    if (e < elements_.size()) {
      const Element& element = elements_[e];
      // Records the latest star; an earlier star never needs to give back text once a later one
      // has been seen.
      if (element.kind == Element::Kind::AnyRun) {
        star_element = e++;
        star_text = t;
        continue;
      }
      const Decoded d = decode(label, t);
      if (accepts(element, d.ch)) {
        ++e;
        t += d.length;
        continue;
      }
    }
    // On a mismatch, or when the elements run out before the label does, the latest star takes one
    // more character and matching resumes just after it. For "a*c" on "abcbc", the first 'c' ends
    // the elements at t=3, so the star grows to "bcb" and the final 'c' matches.
    if (star_element == kNone) return false;
    e = star_element + 1;
    // Grows the star by a whole decoded character, so a multi-byte character is never split.
    star_text += decode(label, star_text).length;
    t = star_text;
  }
  while (e < elements_.size() && elements_[e].kind == Element::Kind::AnyRun) ++e;
  return e == elements_.size();
}

// Plugin commands are always checked, except the channel fetch command. App commands are checked
// only when the configuration asks for it.
bool Authority::must_check(std::string_view command) const {
  if (command.starts_with(kPluginCommandPrefix)) return command != kChannelFetchCommand;
  return permissions_.app_command_check;
}

// An applying grant under the denied list refuses the call outright, whatever is allowed.
// Otherwise at least one applying allowed grant is needed, and those grants come back as pointers
// into `permissions_`; `nullopt` means the call is refused.
std::optional<std::vector<const CommandGrant*>> Authority::resolve_access(
    std::string_view command, std::string_view window_label, std::string_view webview_label,
    const Origin& origin) const {
  const auto applies = [&](const CommandGrant& grant) {
    return grant_applies(grant, window_label, webview_label, origin);
  };

  if (const auto denied = permissions_.denied_commands.find(std::string(command));
      denied != permissions_.denied_commands.end() &&
      std::any_of(denied->second.begin(), denied->second.end(), applies)) {
    return std::nullopt;
  }

  const auto allowed = permissions_.allowed_commands.find(std::string(command));
  if (allowed == permissions_.allowed_commands.end()) return std::nullopt;
  std::vector<const CommandGrant*> kept;
  for (const CommandGrant& grant : allowed->second) {
    if (applies(grant)) kept.push_back(&grant);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

// Scopes of the grants come first, in grant order, followed by the plugin's global scope. Grants
// with no scope id, or with an id that has no entry, add nothing.
std::vector<const Scope*> Authority::scopes_for(
    std::string_view plugin, const std::vector<const CommandGrant*>& grants) const {
  std::vector<const Scope*> scopes;
  for (const CommandGrant* grant : grants) {
    if (!grant->scope_id) continue;
    if (const auto found = permissions_.command_scopes.find(*grant->scope_id);
        found != permissions_.command_scopes.end()) {
      scopes.push_back(&found->second);
    }
  }
  if (const auto global = permissions_.global_scopes.find(std::string(plugin));
      global != permissions_.global_scopes.end()) {
    scopes.push_back(&global->second);
  }
  return scopes;
}

// Returns nullopt for names without the plugin prefix. After the prefix, "opener|open_url" splits
// into {"opener", "open_url"}, and "a|b|c" into {"a", "b"}. With no bar the whole rest is the
// plugin name and the command is empty. The views point into `full`.
std::optional<CommandName> split_plugin_command(std::string_view full) {
  if (!full.starts_with(kPluginCommandPrefix)) return std::nullopt;
  const std::string_view rest = full.substr(kPluginCommandPrefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return CommandName{rest, {}};
  const std::string_view after = rest.substr(bar + 1);
  return CommandName{rest.substr(0, bar), after.substr(0, after.find('|'))};
}

std::string not_allowed_message(std::string_view full) {
  return "Command " + std::string(full) + " not allowed by ACL";
}

// A match in any scope's deny list beats an allow in any scope. With no scopes, or no matching
// allow entry, the URL is refused.
bool url_scope_allows(const std::vector<const Scope*>& scopes, std::string_view url,
                      std::optional<std::string_view> program) {
  // The program that opens the URL would see it cut at a NUL or split where a line ends, and so
  // open something that was never checked. No real address holds a control character unescaped.
  if (std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
      })) {
    return false;
  }
  const auto matching = [&](const std::vector<ScopeValue>& entries) {
    return std::any_of(entries.begin(), entries.end(), [&](const ScopeValue& entry) {
      return url_entry_matches(entry, url, program);
    });
  };
  for (const Scope* scope : scopes) {
    if (matching(scope->deny)) return false;
  }
  return std::any_of(scopes.begin(), scopes.end(),
                     [&](const Scope* scope) { return matching(scope->allow); });
}

std::string url_not_allowed_message(std::string_view url, std::optional<std::string_view> program) {
  std::string message = "Not allowed to open url " + std::string(url);
  if (program) message += " with " + std::string(*program);
  return message;
}

}  // namespace hull
