// Whether the user has marked the assistant instructions as done, in page storage.

export const INSTRUCTIONS_OK_KEY = "vorlo_instructions_ok";

/** True unless "1" is stored; storage that cannot be read shows the card. */
export function instructionsPending(storage: () => Storage): boolean {
  try {
    return storage().getItem(INSTRUCTIONS_OK_KEY) !== "1";
  } catch {
    return true;
  }
}

/** Marks the instructions as done; a storage failure is ignored. */
export function markInstructionsDone(storage: () => Storage): void {
  try {
    storage().setItem(INSTRUCTIONS_OK_KEY, "1");
  } catch {
    // not kept: the card shows again next time
  }
}
