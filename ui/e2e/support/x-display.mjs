// An X server of its own (Xvfb) for a run that sends key presses to it, and the presses.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const keysScript = fileURLToPath(new URL("./xtest_keys.py", import.meta.url));
// Debian's own Python, which loads the system's X libraries.
const PYTHON = "/usr/bin/python3";

/** Resolves with { display, stop } once Xvfb has chosen a free display and listens on it. */
export function startXvfb() {
  return new Promise((done, fail) => {
    const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    server.on("error", fail);
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (!text.includes("\n")) return;
      const display = ":" + text.trim();
      done({ display, stop: () => server.kill("SIGTERM") });
    });
    server.on("exit", (status) => fail(new Error(`Xvfb exited (${status})`)));
  });
}

/** A keyboard on the display: press("Tab") or press("shift+Tab") resolves once the server has it. */
export function keyboardOn(display) {
  const child = spawn(PYTHON, [keysScript], { env: { ...process.env, DISPLAY: display }, stdio: ["pipe", "pipe", "inherit"] });
  const replies = createInterface({ input: child.stdout });
  const waiting = [];
  replies.on("line", () => waiting.shift()?.());
  return {
    press: (keys) =>
      new Promise((done) => {
        waiting.push(done);
        child.stdin.write(keys + "\n");
      }),
    close: () => child.stdin.end(),
  };
}
