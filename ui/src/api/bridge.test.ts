import { afterEach, describe, expect, it, vi } from "vitest";
import { autostartGet, autostartSet, saveDownload } from "./bridge";

afterEach(() => {
  delete window.__VORLO_BRIDGE__;
});

describe("shell command rejections", () => {
  // The web view rejects a refused command with an Error whose message is the shell's text.
  it.each([
    ["autostartGet", () => autostartGet(), "registre non modifié : x"],
    ["autostartSet", () => autostartSet(true), "démarrage automatique non inscrit : Permission denied (os error 13)"],
    ["saveDownload", () => saveDownload("a/b.json", "{}"), "nom de fichier refusé"],
  ])("%s rejects with the shell's text", async (_, call, text) => {
    window.__VORLO_BRIDGE__ = { invoke: vi.fn().mockRejectedValue(new Error(text)) };
    await expect(call()).rejects.toBe(text);
  });

  it("a reason that is already a text passes unchanged", async () => {
    window.__VORLO_BRIDGE__ = { invoke: vi.fn().mockRejectedValue("trop de fichiers du même nom") };
    await expect(saveDownload("a.json", "{}")).rejects.toBe("trop de fichiers du même nom");
  });
});
