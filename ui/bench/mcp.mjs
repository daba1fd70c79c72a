// MCP start-up: the official SDK client starts `vorlo-core mcp`, initializes, stores a memory
// and finds it again, as assistants do while the engine runs on the same data folder. Prints the
// time of initialize plus the first call (goal: under 50 ms).
import { performance } from "node:perf_hooks";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { dataFolder, removeFolder, mcpClient, startEngine, text, engine } from "../e2e/mcp_helpers.mjs";

const rounds = 20;
const home = dataFolder();
const figures = [];
const running = await startEngine(home);
try {
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now();
    const client = await mcpClient(home, "bench");
    const t1 = performance.now();
    const stored = await client.callTool({
      name: "memory_store",
      arguments: { content: `Bench fact number ${i}: the build uses CMake`, type: "note", project: "bench" },
    });
    const t2 = performance.now();
    const id = text(stored).match(/memory ([0-9a-f]+)/)[1];
    const found = await client.callTool({ name: "memory_search", arguments: { query: `number ${i} CMake` } });
    const t3 = performance.now();
    if (!text(found).includes(id)) throw new Error("memory_search did not find the stored memory");
    figures.push({ init: t1 - t0, first: t2 - t1, total: t2 - t0, search: t3 - t2 });
    await client.close();
  }
} finally {
  running.stop();
  removeFolder(home);
}
// The same start and initialize against a shell that only answers initialize: what starting any
// process costs on this machine at this moment.
const floor = [];
const reply = '{"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2025-11-25","capabilities":{},"serverInfo":{"name":"sh","version":"0"}}}';
for (let i = 0; i < rounds; i++) {
  const t0 = performance.now();
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(new StdioClientTransport({
    command: "/bin/sh",
    args: ["-c", `while read -r l; do case "$l" in *initialize*) echo '${reply}';; esac; done`],
    stderr: "ignore",
  }));
  floor.push(performance.now() - t0);
  await client.close();
}
floor.sort((a, b) => a - b);

const median = (k) => figures.map((f) => f[k]).sort((a, b) => a - b)[Math.floor(rounds / 2)];
const max = (k) => Math.max(...figures.map((f) => f[k]));
const min = (k) => Math.min(...figures.map((f) => f[k]));
const ms = (v) => `${v.toFixed(1)} ms`;
console.log(`vorlo-core mcp (${engine}), ${rounds} fresh processes beside a running engine, memory found by memory_search each time`);
console.log(`  start + initialize      min ${ms(min("init"))}, median ${ms(median("init"))}, max ${ms(max("init"))}`);
console.log(`  first call memory_store min ${ms(min("first"))}, median ${ms(median("first"))}, max ${ms(max("first"))}`);
console.log(`  initialize + first call min ${ms(min("total"))}, median ${ms(median("total"))}, max ${ms(max("total"))} (goal < 50 ms)`);
console.log(`  memory_search           min ${ms(min("search"))}, median ${ms(median("search"))}, max ${ms(max("search"))}`);
console.log(`  (a shell answering initialize: min ${ms(floor[0])}, median ${ms(floor[Math.floor(rounds / 2)])})`);
