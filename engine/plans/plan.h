#pragma once
// A plan an assistant follows: phases of steps, amendments, versions and the history of events.
// Plans are kept whole as one JSON document each; these types are that document.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorlo::plans {

using json = nlohmann::json;

struct Verdict {
  std::string by;                     // actor of the checker
  std::vector<std::string> criteria;  // one verdict per checklist entry; "ok" = met
};

struct Closure {
  std::string author;
  std::string created_at;
  std::string deliverable;
  std::vector<std::string> proofs;  // by checklist position
  std::optional<Verdict> verdict;
};

struct Step {
  std::string step_id;
  std::string title;
  std::string status = "todo";  // todo, in_progress, closed, paused
  std::string instruction;
  std::vector<std::string> checklist;
  std::string deliverable;
  std::optional<Closure> closure;
};

struct Phase {
  int number = 0;
  std::string title;
  std::string status = "pending";  // pending, open, awaiting_validation, validated
  std::vector<Step> steps;
};

struct Operation {
  std::string op;  // add, remove, modify, move
  std::string step_id;
  std::optional<Step> step;  // the new or replacing step
  int phase = 0;             // receiving phase (add, move)
  std::optional<int> position;
};

struct Amendment {
  std::string amendment_id;
  std::string author;
  std::string created_at;
  std::string justification;
  std::vector<Operation> operations;
  std::string status = "pending";  // pending, accepted, rejected
};

struct Version {
  int version = 0;
  std::string amendment_id;
  std::string justification;
  std::string created_at;
};

struct Event {
  std::string kind;
  std::string actor;
  std::string via;
  std::string at;
  std::optional<std::string> comment;
  int phase = 0;    // phase events
  int version = 0;  // amendment_accepted
  std::string step_id;
};

struct Plan {
  std::string plan_id;
  std::string project;
  std::string goal;
  std::string status = "draft";  // draft, active, done, abandoned
  int version = 1;
  std::vector<Phase> phases;
  std::vector<Amendment> amendments;
  std::vector<Version> versions;
  std::vector<Event> events;
  std::string created_at;
  std::string updated_at;
  int next_step = 1;  // counter behind step ids
  int next_amendment = 1;
};

// Whole document, as stored.
json to_document(const Plan& plan);
Plan from_document(const json& doc);

// The list item and the detail the dashboard reads.
json summary_json(const Plan& plan);
json detail_json(const Plan& plan);

// Steps for the assistant: what to do and what to bring back.
json step_json(const Step& step);

}  // namespace vorlo::plans
