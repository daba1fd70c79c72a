// Starts a real vorlo-core on a fresh data folder, as the shell does, and stops it again.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const START_BUDGET_MS = 20_000;
const POLL_MS = 100;

export const buildDir = process.env.VORLO_BUILD || "/work/main/build";
export const enginePath = join(buildDir, "vorlo-core");

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function readTrimmed(path) {
  try {
    return readFileSync(path, "utf8").trim();
  } catch {
    return "";
  }
}

/**
 * Starts `vorlo-core serve --port 0 --parent-pid <this process>` with VORLO_HOME on a temporary
 * folder and VORLO_ALLOWED_ORIGINS set to the page's origin. Resolves with { base, port, token,
 * home, stop } or rejects with a text saying why the engine could not be used.
 */
export async function startEngine({ origin }) {
  if (!existsSync(enginePath)) throw new Error(`${enginePath} does not exist`);
  const home = mkdtempSync(join(tmpdir(), "vorlo-e2e-home-"));
  const child = spawn(enginePath, ["serve", "--port", "0", "--parent-pid", String(process.pid)], {
    env: { ...process.env, VORLO_HOME: home, VORLO_ALLOWED_ORIGINS: origin },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  let exited = false;
  child.on("exit", () => (exited = true));

  const stop = async () => {
    if (!exited) {
      child.kill("SIGTERM");
      for (let i = 0; i < 20 && !exited; i++) await sleep(POLL_MS);
      if (!exited) child.kill("SIGKILL");
    }
    rmSync(home, { recursive: true, force: true });
  };

  const deadline = Date.now() + START_BUDGET_MS;
  let port = 0;
  while (Date.now() < deadline && !exited) {
    const text = readTrimmed(join(home, "port"));
    if (/^\d+$/.test(text)) {
      port = Number(text);
      try {
        if ((await fetch(`http://127.0.0.1:${port}/health`)).ok) break;
      } catch {
        // not listening yet
      }
    }
    await sleep(POLL_MS);
  }
  const token = readTrimmed(join(home, "token"));
  if (exited || !port || !token) {
    await stop();
    throw new Error(`vorlo-core did not start (${exited ? "it exited" : "no port, health or token"}): ${stderr.trim()}`);
  }
  const base = `http://127.0.0.1:${port}`;
  return { base, port, token, home, stop };
}

/** A request to the engine as the page makes it. */
export async function engineRequest(engine, method, path, body) {
  const reply = await fetch(engine.base + path, {
    method,
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${engine.token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  let value = text;
  try {
    value = text ? JSON.parse(text) : null;
  } catch {
    // not JSON
  }
  return { status: reply.status, value };
}
