// Shared by the MCP end-to-end runs and the MCP benchmark: a private data folder, an MCP client
// (the official SDK) on `vorlo-core mcp`, and a `vorlo-core serve` on the same folder.
import { mkdtempSync, readFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { spawn } from "node:child_process";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

export const build = process.env.VORLO_BUILD || "/work/main/build";
export const engine = join(build, "vorlo-core");

export function dataFolder() {
  return mkdtempSync(join(tmpdir(), "vorlo-mcp-e2e-"));
}

export function removeFolder(dir) {
  rmSync(dir, { recursive: true, force: true });
}

export async function mcpClient(home, name = "e2e") {
  const transport = new StdioClientTransport({
    command: engine,
    args: ["mcp"],
    env: { VORLO_HOME: home },
    stderr: "ignore",
  });
  const client = new Client({ name, version: "1.0.0" });
  await client.connect(transport);
  return client;
}

// The text of a tool's reply.
export function text(result) {
  return result.content.map((c) => c.text).join("\n");
}

// Starts `vorlo-core serve` and waits for its port and token files.
export async function startEngine(home) {
  const child = spawn(engine, ["serve", "--port", "0"], {
    env: { ...process.env, VORLO_HOME: home },
    stdio: ["ignore", "ignore", "inherit"],
  });
  // Bounds a start that is failing anyway; wide enough for a loaded machine.
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    const portFile = join(home, "port");
    const tokenFile = join(home, "token");
    if (existsSync(portFile) && existsSync(tokenFile)) {
      const port = Number(readFileSync(portFile, "utf8").trim());
      if (port > 0) {
        const token = readFileSync(tokenFile, "utf8").trim();
        const api = async (method, path, body) => {
          const res = await fetch(`http://127.0.0.1:${port}/api${path}`, {
            method,
            headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
            body: body === undefined ? undefined : JSON.stringify(body),
          });
          const raw = await res.text();
          return { status: res.status, body: raw ? JSON.parse(raw) : null };
        };
        return { child, api, stop: () => child.kill("SIGKILL") };
      }
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  child.kill("SIGKILL");
  throw new Error("vorlo-core serve did not announce its port");
}
