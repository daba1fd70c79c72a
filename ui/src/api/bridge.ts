// The page globals and the shell commands, with a fallback for a page that runs outside the shell.
// Every call reads the globals afresh: the shell replaces the engine address after a restart.

/** Engine base address, without one trailing "/"; "" when unset. */
export function apiBase(): string {
  const base = window.__VORLO_API__;
  if (typeof base !== "string" || base === "") return "";
  return base.endsWith("/") ? base.slice(0, -1) : base;
}

/** Engine bearer token; "" when unset. */
export function apiToken(): string {
  const token = window.__VORLO_TOKEN__;
  return typeof token === "string" ? token : "";
}

export function apiReady(): boolean {
  return apiBase() !== "" && apiToken() !== "";
}

/** Opens an address in the system browser (through the shell when it is there). */
export function openExternal(url: string): void {
  const open = window.__VORLO_OPEN__;
  if (typeof open === "function") {
    open(url);
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

export function inShell(): boolean {
  return typeof window.__VORLO_BRIDGE__?.invoke === "function";
}

/** A shell command; a rejection's reason is the shell's text (the web view wraps it in an Error). */
async function invoke(name: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await window.__VORLO_BRIDGE__!.invoke(name, args);
  } catch (reason) {
    throw reason instanceof Error ? reason.message : reason;
  }
}

export async function autostartGet(): Promise<boolean> {
  if (!inShell()) return false;
  return (await invoke("autostart_get")) === true;
}

export async function autostartSet(enabled: boolean): Promise<boolean> {
  if (!inShell()) return false;
  return (await invoke("autostart_set", { enabled })) === true;
}

/** Time left to the browser to start a download before its object address is released. */
export const DOWNLOAD_URL_LIFETIME_MS = 30_000;

/**
 * Saves a text file into the download folder. In the shell: the saved file's path. In a browser:
 * a download under the given name, and nothing (the page cannot know where it went).
 */
export async function saveDownload(name: string, content: string): Promise<string | undefined> {
  if (inShell()) {
    const reply = await invoke("save_download", { name, content });
    return typeof reply === "string" ? reply : undefined;
  }
  const url = URL.createObjectURL(new Blob([content], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
  return undefined;
}

/** Writes a text to the clipboard; never rejects. */
export async function copyText(text: string): Promise<boolean> {
  const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  if (!clipboard || typeof clipboard.writeText !== "function") return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
