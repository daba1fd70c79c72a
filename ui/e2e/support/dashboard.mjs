// The whole set-up of an end-to-end run: the export served on loopback, a real engine that allows
// that origin, and a browser whose pages carry the engine's address and token.
import { fileURLToPath } from "node:url";
import { openBrowser } from "./browser.mjs";
import { engineRequest, startEngine } from "./engine.mjs";
import { serveExport } from "./static-server.mjs";

export const exportDir = fileURLToPath(new URL("../../out-build/", import.meta.url));

/**
 * Resolves with { server, engine, open(options), request(method, path, body), close } or with
 * { skip: reason } when the engine cannot serve the dashboard yet (no "/api/app/mode").
 * `open` takes the options of openBrowser and returns { page, context, close }.
 */
export async function startDashboard() {
  const server = await serveExport(exportDir);
  let engine;
  try {
    engine = await startEngine({ origin: server.origin });
  } catch (error) {
    await server.close();
    return { skip: String(error.message ?? error) };
  }
  const probe = await engineRequest(engine, "GET", "/api/app/mode").catch(() => ({ status: 0 }));
  if (probe.status !== 200) {
    await engine.stop();
    await server.close();
    return { skip: `vorlo-core does not serve /api/app/mode yet (status ${probe.status})` };
  }
  const browsers = [];
  return {
    server,
    engine,
    request: (method, path, body) => engineRequest(engine, method, path, body),
    open: async (options = {}) => {
      const browser = await openBrowser({ globals: { api: engine.base, token: engine.token }, ...options });
      browsers.push(browser);
      return browser;
    },
    close: async () => {
      for (const browser of browsers) await browser.close().catch(() => {});
      await engine.stop();
      await server.close();
    },
  };
}
