// The memory types and their labels, and the type counts of a loaded list.
import { memoryType, type Memory } from "../api/requests";
import type { Label } from "../i18n/lang";

export interface MemoryTypeEntry {
  type: string;
  label: Label;
}

export const MEMORY_TYPES: MemoryTypeEntry[] = [
  { type: "technical_decision", label: { fr: "Décision", en: "Decision" } },
  { type: "preference", label: { fr: "Préférence", en: "Preference" } },
  { type: "intention", label: { fr: "Intention", en: "Intention" } },
  { type: "context", label: { fr: "Contexte", en: "Context" } },
  { type: "note", label: { fr: "Note", en: "Note" } },
  { type: "todo", label: { fr: "À faire", en: "To-do" } },
  { type: "bug", label: { fr: "Problème", en: "Issue" } },
  { type: "architecture", label: { fr: "Architecture", en: "Architecture" } },
];

/** The label of a type; a missing type reads as a note, an unknown one as its own text. */
export function memoryTypeLabel(type: string | null | undefined, lang: string = "fr"): string {
  const key = type ? type : "note";
  const entry = MEMORY_TYPES.find((t) => t.type === key);
  if (!entry) return key;
  return lang === "fr" ? entry.label.fr : entry.label.en;
}

export interface TypeCount {
  type: string;
  count: number;
}

/** The distinct types of a list in order of first appearance, each with its number of memories. */
export function typeCounts(memories: Memory[]): TypeCount[] {
  const counts = new Map<string, number>();
  for (const memory of memories) {
    const type = memoryType(memory);
    counts.set(type, (counts.get(type) ?? 0) + 1);
  }
  return [...counts].map(([type, count]) => ({ type, count }));
}
