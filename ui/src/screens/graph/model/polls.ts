// The open graph's poll of the engine's activity feed, and its read of the memory total (which it
// follows through the frame's watch of the total).
import { Poll } from "../../../api/poll";
import { recordActivity, type ActivityEvent, type LiveState } from "./live";
import type { Clock, GraphRequest, Scheduler } from "./types";

export const ACTIVITY_PERIOD_MS = 1200;
export const ACTIVITY_RETRY_MS = 15000;

export interface PollEnv {
  request: GraphRequest;
  scheduler: Scheduler;
  isVisible: () => boolean;
}

interface ActivityReply {
  events?: ActivityEvent[] | null;
  last?: unknown;
}

export class ActivityPoll extends Poll {
  /** The previous reply's `last`, exactly as received; undefined until a reply gave one. */
  cursor: unknown = undefined;

  constructor(
    private readonly env: PollEnv,
    private readonly live: LiveState,
    private readonly clock: Clock,
    private readonly onActivity: () => void,
  ) {
    super(env.scheduler);
  }

  start(): void {
    this.stop();
    this.running = true;
    void this.cycle(this.generation);
  }

  path(): string {
    return this.cursor === undefined ? "/graph/activity" : "/graph/activity?after=" + String(this.cursor);
  }

  protected async cycle(generation: number): Promise<void> {
    if (!this.current(generation)) return;
    if (!this.env.isVisible()) return this.schedule(ACTIVITY_PERIOD_MS, generation);
    const first = this.cursor === undefined;
    let reply: ActivityReply;
    try {
      reply = ((await this.env.request(this.path())) ?? {}) as ActivityReply;
    } catch {
      return this.schedule(ACTIVITY_RETRY_MS, generation);
    }
    if (!this.current(generation)) return;
    const events = Array.isArray(reply.events) ? reply.events : [];
    if (!first && events.length) {
      recordActivity(this.live, events, this.clock());
      this.onActivity();
    }
    this.cursor = reply.last ?? undefined;
    this.schedule(ACTIVITY_PERIOD_MS, generation);
  }
}

/** The store's memory total; undefined when the reply holds none. */
export async function readTotal(request: GraphRequest): Promise<number | undefined> {
  const total = ((await request("/memory/stats")) as { total?: unknown } | null)?.total;
  return typeof total === "number" ? total : undefined;
}
