// Requests that several screens share.
import { localApi, modeApi, type StorageMode } from "./client";

/** A memory as the engine's memory endpoints give it. */
export interface Memory {
  id: string | number;
  content: string;
  project?: string | null;
  type?: string | null;
  importance?: number | null;
  tags?: string[] | null;
  created_at?: string | null;
}

export const DEFAULT_MEMORY_TYPE = "note";
export const DEFAULT_IMPORTANCE = 5;

export function memoryType(memory: Memory): string {
  return memory.type ? memory.type : DEFAULT_MEMORY_TYPE;
}

export function memoryImportance(memory: Memory): number {
  return typeof memory.importance === "number" ? memory.importance : DEFAULT_IMPORTANCE;
}

/** Path with a form-encoded query; `project` goes last and only when it is a non-empty name. */
export function withQuery(path: string, params: [string, string][], project?: string | null): string {
  const query = new URLSearchParams(params);
  if (project) query.append("project", project);
  return `${path}?${query.toString()}`;
}

export interface ModeReply {
  mode: StorageMode | null;
  account?: { signed_in?: boolean; username?: string; expired?: boolean; plan?: string } | null;
}

export interface MemoryStats {
  total?: number;
}

export function listMemories(project?: string | null, limit = 100, sort = "date") {
  return modeApi(withQuery("/memory/list", [["limit", String(limit)], ["sort_by", sort]], project));
}

export function getMemoryStats() {
  return modeApi<MemoryStats>("/memory/stats");
}

export function getMemoryGraph(project?: string | null, limit = 500) {
  return modeApi(withQuery("/memory/graph", [["limit", String(limit)]], project));
}

export function getSaveMode() {
  return modeApi("/settings/save-mode");
}

export function exportMemories(project?: string | null, includeArchived = false) {
  return modeApi(withQuery("/memory/export", [["include_archived", String(includeArchived)]], project));
}

export function importMemories(data: unknown, overwrite: boolean) {
  return modeApi("/memory/import", { method: "POST", body: JSON.stringify({ data, overwrite }) });
}

export function setAppMode(mode: StorageMode) {
  return localApi<ModeReply>("/app/mode", { method: "POST", body: JSON.stringify({ mode }) });
}
