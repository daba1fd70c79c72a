// Runs a page script in the shell's own engine: dashboard_frame_probe of the build opens the
// embedded dashboard (with the shell's bridge and content policy) under Xvfb, with the engine's
// address and token set and the script run before the page's own, and ends when the script
// calls the bridge's "report". Page scripts find the helpers of page-appears.js defined.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir } from "./engine.mjs";

const pageHelpers = readFileSync(new URL("./page-appears.js", import.meta.url), "utf8");

export const frameProbe = join(buildDir, "tests", "dashboard_frame_probe");

/** Why the probe cannot run here, or false. */
export function probeMissing() {
  if (!existsSync(frameProbe)) return `${frameProbe} does not exist`;
  return spawnSync("xvfb-run", ["--help"]).error ? "no xvfb-run" : false;
}

/**
 * Resolves with { report } (what the script reported) or { error } (why there is none).
 * `size` is the window's inner size, [width, height]; `display` an X display to open it on (by
 * default the probe starts its own under xvfb-run).
 */
export async function runInProbe(engine, pageScript, size = null, display = null) {
  const dir = mkdtempSync(join(tmpdir(), "vorlo-frame-probe-"));
  try {
    const globals = `window.__VORLO_API__ = ${JSON.stringify(engine.base)};\nwindow.__VORLO_TOKEN__ = ${JSON.stringify(engine.token)};\n`;
    const script = join(dir, "init.js");
    writeFileSync(script, globals + pageHelpers + pageScript);
    const env = { ...process.env, XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache") };
    const args = size ? [script, String(size[0]), String(size[1])] : [script];
    let child;
    if (display) {
      // As the probe runs itself under xvfb-run.
      Object.assign(env, { DISPLAY: display, WEBKIT_DISABLE_DMABUF_RENDERER: "1", NO_AT_BRIDGE: "1" });
      child = spawn("dbus-run-session", ["--", frameProbe, ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
    } else {
      delete env.DISPLAY;
      child = spawn(frameProbe, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    }
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    const status = await new Promise((done) => child.on("exit", done));
    const line = out.split("\n").find((l) => l.startsWith("REPORT "));
    if (!line) return { error: `no report (status ${status}): ${err.trim().split("\n").slice(-3).join(" | ")}` };
    return { report: JSON.parse(line.slice("REPORT ".length)) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
