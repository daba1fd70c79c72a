#pragma once
// Why a plan operation was refused. Callers branch on the kind; its code is the text the
// dashboard and the assistant read ("not_draft", "wrong_phase", ...).
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace vorlo::plans {

enum class Fault {
  NotFound,
  NotDraft,
  PlanNotActive,
  PlanClosed,
  WrongPhase,
  PhaseNotComplete,
  UnknownAmendment,
  AmendmentDecided,
  StepClosed,
  UnknownStep,
  DuplicateTarget,
  InvalidPhase,
  PhaseValidated,
  EmptyPhase,
  TooManySteps,
  TooManyPhases,
  InvalidDecision,
  TooLong,
  SensitiveContent,
  GoalRequired,
  NoPhases,
  StepTitleRequired,
  DeliverableRequired,
  ProofsMismatch,
  VerdictMismatch,
  JustificationRequired,
  NoOperations,
  UnknownOperation,
  Store,  // the store failed; the error's text says how
};

using PlanError = Error<Fault>;
template <class T = void>
using PlanResult = Result<T, PlanError>;

// "store_error" for Store.
std::string_view code(Fault fault);

// A rule's refusal; its text is its code.
inline std::unexpected<PlanError> refuse(Fault fault) {
  return fail(fault, std::string(code(fault)));
}

// A store result as a plan result: its error becomes a Store fault.
template <class T>
PlanResult<T> from_store(Result<T> result) {
  if (!result) return fail(Fault::Store, std::move(result).error());
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*result);
}

}  // namespace vorlo::plans
