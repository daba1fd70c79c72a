// Chromium through playwright-core, on a fresh profile, with the shell's page globals set by an
// init script as the shell's main window has them.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const CHROMIUM = "/usr/bin/chromium";
export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Opens a browser context; `globals` null leaves the page globals unset. */
export async function openBrowser({ locale = "fr-FR", viewport = { width: 1280, height: 800 }, globals = null } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "vorlo-e2e-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    locale,
    viewport,
  });
  if (globals) {
    await context.addInitScript(({ api, token }) => {
      window.__VORLO_API__ = api;
      window.__VORLO_TOKEN__ = token;
    }, globals);
  }
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
