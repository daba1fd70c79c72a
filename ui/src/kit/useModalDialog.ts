import { useLayoutEffect, useRef, type RefObject } from "react";
import { trapFocus } from "./trapFocus";

/** The modal dialogs shown, the topmost last: only that one keeps Tab inside it. */
const shown: HTMLDialogElement[] = [];

export interface ModalOptions {
  /** Escape, or any other close the browser makes by itself. */
  onCancel: () => void;
  /** Puts the focus where the dialog wants it once shown. */
  focus: () => void;
  /** Gives the focus back on closing only when the element that had it is still in the page. */
  onlyIfConnected: boolean;
}

/**
 * Shows the dialog as a modal for as long as it is mounted: the browser puts it in the top layer
 * and makes the rest of the page inert, and Escape reaches only the topmost dialog (its `cancel`
 * event). Tab and Shift+Tab cycle through the topmost dialog's controls: the browser itself would
 * let the focus leave it for the document. On closing, the focus goes back to the element that had
 * it when the dialog opened.
 */
export function useModalDialog(dialog: RefObject<HTMLDialogElement | null>, options: ModalOptions): void {
  const latest = useRef(options);
  latest.current = options;

  useLayoutEffect(() => {
    const node = dialog.current;
    if (!node) return;
    const before = document.activeElement as HTMLElement | null;
    if (!node.open) node.showModal();
    latest.current.focus();
    // The page owns the open state: a cancel only asks for the close, and a close the browser
    // makes anyway (a repeated Escape) is reported the same way.
    const onCancel = (event: Event) => {
      event.preventDefault();
      latest.current.onCancel();
    };
    const onClose = () => latest.current.onCancel();
    // Caught before the page's own handlers, wherever the focus is.
    const onKey = (event: KeyboardEvent) => {
      if (shown.at(-1) === node) trapFocus(event, node);
    };
    shown.push(node);
    node.addEventListener("cancel", onCancel);
    node.addEventListener("close", onClose);
    document.addEventListener("keydown", onKey, true);
    return () => {
      shown.splice(shown.indexOf(node), 1);
      document.removeEventListener("keydown", onKey, true);
      node.removeEventListener("cancel", onCancel);
      node.removeEventListener("close", onClose);
      if (node.open) node.close();
      if (!before || typeof before.focus !== "function") return;
      if (latest.current.onlyIfConnected && !before.isConnected) return;
      before.focus();
    };
  }, [dialog]);
}
