import type { Project } from "../../frame/viewProps";

export const TOP_PROJECTS = 6;

function count(project: Project): number {
  return typeof project.count === "number" ? project.count : 0;
}

/** The largest projects first; equal counts keep the engine's order. */
export function topProjects(projects: Project[], limit = TOP_PROJECTS): Project[] {
  return [...projects].sort((a, b) => count(b) - count(a)).slice(0, limit);
}
