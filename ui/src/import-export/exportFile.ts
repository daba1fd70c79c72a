import type { Api } from "../api/client";
import { exportMemories } from "../api/requests";
import { saveDownload } from "../api/bridge";

/** prefix + the UTC date (YYYY-MM-DD) + ".json". */
export function exportFileName(prefix: string, now: Date): string {
  return `${prefix}${now.toISOString().slice(0, 10)}.json`;
}

export interface ExportOutcome {
  count: unknown;
  name: string;
  /** Where the shell saved the file; undefined outside the shell (a browser download). */
  path: string | undefined;
}

/** Exports every memory not archived and saves the reply, indented by two blanks, as a download. */
export async function exportToDownload(api: Api, prefix: string, now: () => Date = () => new Date()): Promise<ExportOutcome> {
  const reply = (await exportMemories(api)) as { count?: unknown } | null;
  const name = exportFileName(prefix, now());
  const path = await saveDownload(name, JSON.stringify(reply, null, 2));
  return { count: reply?.count, name, path };
}
