/*
 * Sorts a new memory by fixed keyword rules. The content is split into folded words, joined into a
 * space-padded string, and separate pickers read it for type, project, tags and importance. Cues
 * match as whole words or phrases against that padded text; a trailing '*' makes a cue a prefix.
 * Type rules are tried in table order, and importance depends on the chosen type, so sort_memory
 * picks the type first. The caller's type hint, forced project and extra tags come before anything
 * the rules find.
 */
#include "memory/classify.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/utf8.h"
#include "memory/text.h"

namespace vorlo::memory {
namespace {

// Cue phrases over folded words; a trailing '*' matches any word that starts with the stem.
struct TypeRule {
  // The type returned when any cue matches.
  const char* type;
  // Lower-case word sequences with single spaces between words; a cue written any other way can
  // never match the padded text.
  std::vector<std::string> cues;
};

const std::vector<TypeRule>& type_rules() {
  static const std::vector<TypeRule> rules = {
      {"bug", {"bug*",          "erreur*",       "error*",
               "crash*",        "plante",        "plantage",
               "exception",     "regression",    "broken",
               "casse",         "fails",         "failing",
               "echoue*",       "segfault",      "memory leak",
               "fuite memoire", "ne marche pas", "ne fonctionne pas",
               "doesn t work",  "stack trace"}},
      {"todo",
       {"todo", "a faire", "il faut", "il faudra", "penser a", "ne pas oublier", "n oublie pas",
        "remember to", "need to", "needs to", "to do", "rappel", "reminder", "deadline"}},
      {"technical_decision", {"on a decide",    "nous avons decide",
                              "decide*",        "decision*",
                              "on utilise",     "on utilisera",
                              "nous utilisons", "choisi",
                              "opte*",          "we use",
                              "we chose",       "chosen",
                              "going with",     "adopt*",
                              "migrer vers",    "migrate to",
                              "switch to",      "switched to",
                              "instead of",     "plutot que",
                              "au lieu de"}},
      {"architecture",
       {"architecture*", "module*", "composant*", "component*", "microservice*", "couche*",
        "layer*", "schema", "diagram*", "pipeline", "backend", "frontend", "base de donnees",
        "database"}},
      {"preference",
       {"je prefere", "prefere*", "j aime", "j adore", "je deteste", "je n aime pas", "i prefer",
        "prefer*", "i like", "i love", "i hate", "i don t like", "favori*", "favorite", "favourite",
        "toujours", "jamais", "always", "never"}},
      {"intention",
       {"je veux", "je voudrais", "je vais", "j aimerais", "objectif*", "i want", "i would like",
        "i m going to", "i will", "i plan", "plan to", "planning to", "goal", "aim to", "intend*"}},
      {"context",
       {"je suis", "je travaille", "mon equipe", "notre equipe", "mon entreprise", "ma societe",
        "i am", "i m a", "i work", "my team", "our team", "my company", "we are", "nous sommes",
        "contexte", "context"}},
  };
  return rules;
}

// Any match adds 2 to importance; "toujours", "jamais", "always" and "never" are also preference
// cues, so they can raise both the cue bonus and the type bonus.
const std::vector<std::string>& important_cues() {
  static const std::vector<std::string> cues = {
      "important*", "crucial*",    "critique*", "critical",      "essentiel*", "essential",
      "urgent*",    "prioritaire", "priorit*",  "indispensable", "vital*",     "toujours",
      "jamais",     "always",      "never",     "must",          "obligatoire"};
  return cues;
}

// Matched against whole words exactly, with no prefixes; a match becomes a tag spelled as the
// word.
const std::set<std::string>& tech_words() {
  static const std::set<std::string> words = {
      "python",     "rust",    "c++",     "cpp",     "javascript", "typescript", "react",
      "vue",        "angular", "node",    "nodejs",  "deno",       "sqlite",     "postgres",
      "postgresql", "mysql",   "mongodb", "redis",   "docker",     "kubernetes", "git",
      "github",     "gitlab",  "linux",   "windows", "macos",      "android",    "ios",
      "aws",        "azure",   "gcp",     "css",     "html",       "tailwind",   "vite",
      "webpack",    "java",    "kotlin",  "swift",   "golang",     "php",        "ruby",
      "rails",      "django",  "flask",   "fastapi", "graphql",    "api",        "json",
      "yaml",       "sql",     "bash",    "vim",     "vscode",     "cursor",     "claude",
      "openai",     "llm",     "mcp",     "gtk",     "qt",         "cmake",      "nginx",
      "terraform",  "ansible", "jest",    "vitest",  "playwright", "figma",      "notion",
      "slack"};
  return words;
}

// Words refused as the name after "projet" or "project", compared after folding.
const std::set<std::string>& project_stop_words() {
  static const std::set<std::string> words = {"de",  "du",  "des", "le",   "la",   "les",  "un",
                                              "une", "est", "a",   "en",   "et",   "pour", "sur",
                                              "the", "a",   "an",  "is",   "of",   "for",  "to",
                                              "in",  "on",  "and", "with", "that", "this"};
  return words;
}

// "Bug : …", "Note : …": a label of the kind of memory, not a project.
const std::set<std::string>& label_words() {
  // Compared with the name before a colon after its words are re-joined, so two-word labels such
  // as "a faire" match too.
  static const std::set<std::string> words = {
      "bug",      "todo",   "note",         "decision", "preference", "idee",
      "idea",     "rappel", "reminder",     "contexte", "context",    "intention",
      "probleme", "issue",  "a faire",      "to do",    "important",  "attention",
      "info",     "nb",     "ps",           "astuce",   "tip",        "question",
      "remarque", "fix",    "architecture", "objectif", "goal",       "urgent"};
  return words;
}

// Folded words joined by single spaces, with a space at each end, for phrase matching.
std::string padded(const std::vector<std::string>& ws) {
  std::string out = " ";
  for (const auto& w : ws) out += w + " ";
  return out;
}

// A one-word stem with '*' matches any word starting with it ("error*" matches "errors"). A stem
// of several words with '*' must start at a word boundary but its last word may run on. Any other
// cue must sit between spaces, which the padding at both ends of text provides for the first and
// last word.
bool has_cue(const std::string& text, const std::vector<std::string>& words,
             const std::string& cue) {
  if (cue.back() == '*') {
    std::string stem = cue.substr(0, cue.size() - 1);
    if (stem.find(' ') == std::string::npos) {
      return std::any_of(words.begin(), words.end(),
                         [&](const std::string& w) { return w.rfind(stem, 0) == 0; });
    }
    return text.find(" " + stem) != std::string::npos;
  }
  return text.find(" " + cue + " ") != std::string::npos;
}

bool any_cue(const std::string& text, const std::vector<std::string>& words,
             const std::vector<std::string>& cues) {
  return std::any_of(cues.begin(), cues.end(),
                     [&](const std::string& c) { return has_cue(text, words, c); });
}

// A trimmed hint other than "note" is returned as given; an empty or "note" hint lets the rules
// decide, with "note" as the fallback.
std::string pick_type(const SortInput& in, const std::string& text,
                      const std::vector<std::string>& words) {
  std::string hint = trim(in.type_hint);
  if (!hint.empty() && hint != "note") return hint;
  for (const auto& rule : type_rules())
    if (any_cue(text, words, rule.cues)) return rule.type;
  return "note";
}

// "[Name] …" or "Name: …" at the start (a short name, not a sentence).
std::string leading_project(const std::string& content) {
  if (content.size() > 2 && content[0] == '[') {
    auto end = content.find(']');
    if (end != std::string::npos && end > 1 && end <= kMaxProjectChars) {
      return trim(content.substr(1, end - 1));
    }
  }
  auto colon = content.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 40) return {};
  std::string name = trim(content.substr(0, colon));
  auto ws = words(name);
  if (ws.empty() || ws.size() > 3 || name.find_first_of(".,;!?\n") != std::string::npos) return {};
  std::string key = trim(padded(ws));
  if (label_words().count(key)) return {};
  return name;
}

// "projet Foo" / "project Foo": the word after, when it is not a common word.
std::string named_project(const std::string& content) {
  std::string lower = content;  // ASCII lower case: the same byte positions as content
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends_name = [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) ||
           std::string_view(",.;:!?()\"'").find(c) != std::string_view::npos;
  };
  // Every occurrence of "projet " is tried before "project ". A marker glued to a preceding letter
  // or digit ("subproject") is skipped, and an empty or stop-word name moves on to the next
  // occurrence. "on the project Foo, today" gives "Foo", cut at the comma and keeping its case
  // from content.
  for (std::string_view marker : {"projet ", "project "}) {
    for (size_t at = lower.find(marker); at != std::string::npos; at = lower.find(marker, at + 1)) {
      if (at > 0 && std::isalnum(static_cast<unsigned char>(lower[at - 1]))) continue;
      size_t start = at + marker.size(), end = start;
      while (end < content.size() && !ends_name(content[end])) ++end;
      std::string name = content.substr(start, end - start);
      if (!name.empty() && !project_stop_words().count(fold(name))) return name;
    }
  }
  return {};
}

// A non-blank forced project comes first, then the first known project found as a whole phrase,
// then a leading name, then a named one. The known list runs largest first, so a larger project
// wins when several match. The result is cut to kMaxProjectChars.
std::string pick_project(const SortInput& in, const std::string& text) {
  if (in.force_project) {
    std::string forced = trim(*in.force_project);
    if (!forced.empty()) return truncate(forced, kMaxProjectChars);
  }
  for (const auto& p : in.known_projects) {  // the largest projects first
    std::string key = padded(words(p));
    // size() > 2 skips a known project with no words, whose key " " would match every text.
    if (key.size() > 2 && text.find(key) != std::string::npos) return p;
  }
  std::string found = leading_project(in.content);
  if (found.empty()) found = named_project(in.content);
  return truncate(found, kMaxProjectChars);
}

// Extra tags come first, then words in text order: "#name" adds "name" and a listed tech word adds
// itself. Duplicates are compared folded, so an extra tag "Rust" hides a later "rust", and nothing
// is added past kMaxTags (8).
std::vector<std::string> pick_tags(const SortInput& in, const std::vector<std::string>& words) {
  std::vector<std::string> tags;
  std::set<std::string> seen;
  auto add = [&](std::string t) {
    t = trim(t);
    if (!t.empty() && tags.size() < kMaxTags && seen.insert(fold(t)).second) tags.push_back(t);
  };
  for (const auto& t : in.extra_tags) add(t);
  for (const auto& w : words) {
    if (w.size() > 1 && w[0] == '#')
      add(w.substr(1));
    else if (tech_words().count(w))
      add(w);
  }
  return tags;
}

// Starts at 5: +2 for an importance cue, +1 for the four weightier types, +1 for "!!" in the raw
// content, -1 under 40 code points, then clamped to 1..10. "i always use tabs" matches "always",
// which also makes it a preference, so 5+2+1-1 = 7.
int pick_importance(const std::string& type, const std::string& content, const std::string& text,
                    const std::vector<std::string>& words) {
  constexpr int kBase = 5;
  constexpr size_t kShort = 40;
  int score = kBase;
  if (any_cue(text, words, important_cues())) score += 2;
  if (type == "technical_decision" || type == "architecture" || type == "bug" ||
      type == "preference")
    score += 1;
  if (content.find("!!") != std::string::npos) score += 1;
  if (utf8::length(content) < kShort) score -= 1;
  return std::clamp(score, 1, 10);
}

}  // namespace

// Same list and order as kMemoryTypes in mcp/tools.h; these are separate copies, so a new type
// belongs in both.
const std::vector<std::string>& memory_types() {
  static const std::vector<std::string> types = {
      "technical_decision", "preference", "intention", "context", "note", "todo", "bug",
      "architecture"};
  return types;
}

// Lower-cases ASCII only and returns the list's own string, so " Bug " gives "bug"; a text that is
// not exactly a type gives nullopt.
std::optional<std::string> known_type(std::string_view text) {
  std::string lower = trim(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& t : memory_types())
    if (t == lower) return t;
  return std::nullopt;
}

Sorted sort_memory(const SortInput& in) {
  auto ws = words(in.content);
  std::string text = padded(ws);
  Sorted s;
  s.type = pick_type(in, text, ws);
  s.project = pick_project(in, text);
  s.tags = pick_tags(in, ws);
  s.importance = pick_importance(s.type, in.content, text, ws);
  return s;
}

}  // namespace vorlo::memory
