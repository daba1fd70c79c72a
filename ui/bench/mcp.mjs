// MCP start-up: the official SDK client starts `vorlo-core mcp`, initializes, stores a memory
// and finds it again, as assistants do while the engine runs on the same data folder. Prints the
// time of initialize plus the first call (goal: under 50 ms). Then, on a store of 100,000
// memories (VORLO_BENCH_MEMORIES), the tools that read, correct, forget, restore and browse
// memories: each one's p50 and p95 and the server's processor time per call.
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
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

// ---- The memory tools on a large store.
const size = Number(process.env.VORLO_BENCH_MEMORIES || 100_000);
const calls = Number(process.env.VORLO_BENCH_CALLS || 200);
const words = ("deploy build server backup disk garage invoice client meeting budget release " +
  "kernel driver laptop screen keyboard coffee train ticket holiday doctor recipe garden bike " +
  "tax contract lawyer flat rent kitchen paint school piano lesson football match friend sister " +
  "brother birthday gift camera lens printer router network password manager editor theme").split(" ");
const projects = ["vorlo", "home", "work", "garden", "music", "travel", "health", "money", "school", "car"];
const types = ["technical_decision", "preference", "intention", "context", "note", "todo", "architecture"];
// One memory in 1,000 is a bug, one in 2,000 is of the project "taxes": lists of rare ones.
const rareType = "bug";
const rareProject = "taxes";
let seed = 7;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(random() * list.length)];
const sentence = (n) => Array.from({ length: n }, () => pick(words)).join(" ");
const idOf = (i) => `bench-${i}`;

function item(i) {
  const day = new Date(Date.UTC(2024, 0, 1) + i * 60_000).toISOString();
  return {
    id: idOf(i),
    content: `${sentence(6 + (i % 9))} number ${i}`,
    project: i % 2000 === 1 ? rareProject : i % 7 === 0 ? "" : pick(projects),
    type: i % 1000 === 0 ? rareType : pick(types),
    importance: 1 + (i % 10),
    tags: [pick(words), pick(words)],
    created_at: day,
  };
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

// The processor time (user + system) of a process so far, in ms.
function cpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}

const bigHome = dataFolder();
const bigEngine = await startEngine(bigHome);
try {
  const t0 = performance.now();
  const batch = 20_000;
  for (let from = 0; from < size; from += batch) {
    const data = [];
    for (let i = from; i < Math.min(size, from + batch); i++) data.push(item(i));
    const res = await bigEngine.api("POST", "/memory/import", { data, overwrite: false });
    if (res.status !== 200) throw new Error(`import answered ${res.status}`);
  }
  console.log(`\nmemory tools on ${size} memories (seeded by import in ${((performance.now() - t0) / 1000).toFixed(1)} s), ${calls} calls each, ids and filters never repeated within a tool`);

  const transport = new StdioClientTransport({ command: engine, args: ["mcp"], env: { VORLO_HOME: bigHome }, stderr: "ignore" });
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(transport);
  const pid = transport.pid;
  await client.callTool({ name: "memory_projects", arguments: {} }); // opens the store
  const unused = Array.from({ length: size }, (_, i) => i);
  for (let i = unused.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [unused[i], unused[j]] = [unused[j], unused[i]];
  }
  const fresh = () => idOf(unused.pop());
  const forgotten = [];
  const cursors = {};
  // Successive pages of one list, from the newest again after the last.
  const walk = (label, filter) => () => ({ ...filter, limit: 20, ...(cursors[label] ? { cursor: cursors[label] } : {}) });
  const plans = {
    memory_get: () => ({ id: fresh() }),
    "memory_get (10 ids)": () => ({ ids: Array.from({ length: 10 }, fresh) }),
    memory_update: (k) => ({ id: fresh(), content: `${sentence(8)} corrected ${k}`, tags: [pick(words)] }),
    memory_forget: () => {
      const id = fresh();
      forgotten.push(id);
      return { id };
    },
    memory_restore: () => ({ id: forgotten.shift() }),
    "memory_list (first page)": (k) => ({ project: projects[k % projects.length], type: types[Math.floor(k / projects.length) % types.length], limit: 20 }),
    "memory_list (next pages)": walk("memory_list (next pages)", {}),
    "memory_list (a rare type)": walk("memory_list (a rare type)", { type: rareType }),
    "memory_list (a rare project)": walk("memory_list (a rare project)", { project: rareProject }),
    memory_projects: () => ({}),
    memory_related: () => ({ id: fresh() }),
  };
  const rows = [];
  for (const [label, args] of Object.entries(plans)) {
    const name = label.split(" ")[0];
    const times = [];
    const cpu0 = cpuMs(pid);
    for (let k = 0; k < calls; k++) {
      const a = args(k);
      const t = performance.now();
      const reply = await client.callTool({ name, arguments: a });
      times.push(performance.now() - t);
      if (reply.isError) throw new Error(`${name} ${JSON.stringify(a)}: ${text(reply)}`);
      if (label.startsWith("memory_list (")) cursors[label] = text(reply).match(/cursor "([^"]+)"/)?.[1];
    }
    const cpu = (cpuMs(pid) - cpu0) / calls;
    times.sort((a, b) => a - b);
    rows.push({ label, p50: percentile(times, 50), p95: percentile(times, 95), cpu });
  }
  await client.close();
  for (const r of rows)
    console.log(`  ${r.label.padEnd(30)} p50 ${r.p50.toFixed(2)} ms, p95 ${r.p95.toFixed(2)} ms, server processor ${r.cpu.toFixed(2)} ms/call`);
  console.log(`  (load average ${loadavg().map((l) => l.toFixed(1)).join(" ")})`);
} finally {
  bigEngine.stop();
  removeFolder(bigHome);
}
