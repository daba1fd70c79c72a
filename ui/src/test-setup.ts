import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";
import { options } from "preact";

// findBy*/waitFor wait for what they look for; the bound only ends a test that will never pass,
// so it is wide enough for a loaded machine.
configure({ asyncUtilTimeout: 20_000 });

// jsdom draws no frames: an effect runs right after its render is committed, where a browser
// runs it at the next frame (also under fake timers, which would otherwise hold it back).
options.requestAnimationFrame = (flush) => queueMicrotask(flush);

// jsdom has the dialog element but not its modal behaviour: showModal and close toggle the open
// attribute (close fires "close"), and Escape sends a cancelable "cancel" to the topmost modal
// dialog, which closes unless the event is cancelled. Inertness and the top layer are left out.
const modals: HTMLDialogElement[] = [];
HTMLDialogElement.prototype.showModal = function (this: HTMLDialogElement) {
  this.setAttribute("open", "");
  modals.push(this);
};
HTMLDialogElement.prototype.close = function (this: HTMLDialogElement) {
  if (!this.hasAttribute("open")) return;
  this.removeAttribute("open");
  if (modals.includes(this)) modals.splice(modals.indexOf(this), 1);
  this.dispatchEvent(new Event("close"));
};
document.addEventListener("keydown", (event) => {
  const top = modals.filter((dialog) => dialog.isConnected).at(-1);
  if (event.key !== "Escape" || !top) return;
  if (top.dispatchEvent(new Event("cancel", { cancelable: true }))) top.close();
});
