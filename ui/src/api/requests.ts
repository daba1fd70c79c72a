// Requests that several screens share.
import { localApi, type Api, type StorageMode } from "./client";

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

export function listMemories(api: Api, project?: string | null, limit = 100, sort = "date") {
  return api.mode(withQuery("/memory/list", [["limit", String(limit)], ["sort_by", sort]], project));
}

export function getMemoryStats(api: Api) {
  return api.mode<MemoryStats>("/memory/stats");
}

export function getMemoryGraph(api: Api, project?: string | null, limit = 500) {
  return api.mode(withQuery("/memory/graph", [["limit", String(limit)]], project));
}

export function getSaveMode(api: Api) {
  return api.mode("/settings/save-mode");
}

export function exportMemories(api: Api, project?: string | null, includeArchived = false) {
  return api.mode(withQuery("/memory/export", [["include_archived", String(includeArchived)]], project));
}

export function importMemories(api: Api, data: unknown, overwrite: boolean) {
  return api.mode("/memory/import", { method: "POST", body: JSON.stringify({ data, overwrite }) });
}

export function setAppMode(mode: StorageMode) {
  return localApi<ModeReply>("/app/mode", { method: "POST", body: JSON.stringify({ mode }) });
}
