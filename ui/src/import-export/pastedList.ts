// Turns an assistant's pasted reply into memories to import.

/** The memory types a pasted item may carry; any other type is sent as "note". */
export const IMPORT_TYPES = ["preference", "technical_decision", "context", "intention", "note", "todo", "bug"] as const;

export const PASTED_ITEMS_MAX = 1000;
export const PASTED_CONTENT_MAX = 10_000;
export const PASTED_PROJECT_MAX = 80;
const FALLBACK_TYPE = "note";

export interface PastedItem {
  content: string;
  type: string;
  project: string;
}

const text = (value: unknown) => (typeof value === "string" ? value.trim() : "");

/**
 * The list between the first "[" and the last "]" of the reply, as import items; null when there
 * is no such list or no element in it has content. Lengths count UTF-16 units.
 */
export function parsePastedList(pasted: string): PastedItem[] | null {
  const start = pasted.indexOf("[");
  const end = pasted.lastIndexOf("]");
  if (start < 0 || end <= start) return null;
  let value: unknown;
  try {
    value = JSON.parse(pasted.slice(start, end + 1));
  } catch {
    return null;
  }
  if (!Array.isArray(value)) return null;

  const items: PastedItem[] = [];
  for (const element of value) {
    if (items.length === PASTED_ITEMS_MAX) break;
    if (element === null || typeof element !== "object") continue;
    const { content, type, project } = element as Record<string, unknown>;
    const body = text(content);
    if (body === "") continue;
    items.push({
      content: body.slice(0, PASTED_CONTENT_MAX),
      type: (IMPORT_TYPES as readonly unknown[]).includes(type) ? (type as string) : FALLBACK_TYPE,
      project: text(project).slice(0, PASTED_PROJECT_MAX),
    });
  }
  return items.length > 0 ? items : null;
}
