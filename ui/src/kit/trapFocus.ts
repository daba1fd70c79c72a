/** What Tab can reach inside a container, as the browser would take it. */
const FOCUSABLE = [
  "button:not([disabled])",
  "[href]",
  'input:not([disabled]):not([type="hidden"])',
  "select:not([disabled])",
  "textarea:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

/** The container's focusable elements, in document order. */
export function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

/**
 * Keeps Tab inside the container: Tab on the last focusable element (or from anywhere that is not
 * one of them) goes to the first, Shift+Tab on the first (or from elsewhere) to the last; between
 * them the browser moves as usual.
 */
export function trapFocus(event: KeyboardEvent, container: HTMLElement | null): void {
  // WebKitGTK gives Shift+Tab the key "Unidentified" (the keyboard sends ISO_Left_Tab): the
  // physical key still says Tab.
  if ((event.key !== "Tab" && event.code !== "Tab") || !container) return;
  const items = focusables(container);
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const first = items[0];
  const last = items[items.length - 1];
  if (event.shiftKey && at <= 0) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (at < 0 || at === items.length - 1)) {
    event.preventDefault();
    first.focus();
  }
}
