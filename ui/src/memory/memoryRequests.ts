// The memory requests of the memories view and the drawer.
import type { Api } from "../api/client";
import type { Memory } from "../api/requests";

export interface MemoriesReply {
  memories?: Memory[] | null;
}

/** The reply's memories; a missing list is an empty one. */
export function repliedMemories(reply: unknown): Memory[] {
  const memories = (reply as MemoriesReply | null)?.memories;
  return Array.isArray(memories) ? memories : [];
}

export const SEARCH_LIMIT = 20;

export function searchMemories(api: Api, query: string, project: string | null) {
  return api.mode("/memory/search", {
    method: "POST",
    body: JSON.stringify({ query, project, limit: SEARCH_LIMIT }),
  });
}

export function smartStoreMemory(api: Api, content: string, project: string | null) {
  return api.mode("/memory/smart-store", {
    method: "POST",
    body: JSON.stringify({ content, type: "note", extra_tags: [], force_project: project }),
  });
}

export function deleteMemory(api: Api, id: Memory["id"]) {
  return api.mode(`/memory/${encodeURIComponent(String(id))}`, { method: "DELETE" });
}
