// One watch of the store's memory total, which the frame and the open graph both follow.
import { Poll, type Scheduler } from "./poll";

/** How often the total is read while the page is shown, and after a failure. */
export const TOTAL_PERIOD_MS = 4000;
export const TOTAL_RETRY_MS = 30000;


export interface TotalWatchEnv {
  /** The store's total; undefined when the reply holds none. Rejects when it cannot be read; the
   * signal aborts when the watch stops. */
  read: (signal: AbortSignal) => Promise<number | undefined>;
  scheduler: Scheduler;
  isVisible: () => boolean;
  periodMs?: number;
  retryMs?: number;
}

/** Told a total that differs from the one it last took in; false when it could not follow. */
export type TotalChanged = (total: number) => boolean | void | Promise<boolean | void>;

/** One follower: `seen` is the total its data reflects (undefined: the next read only records). */
export interface TotalFollower {
  seen: number | undefined;
  stop(): void;
}

interface Entry extends TotalFollower {
  onChange: TotalChanged;
}

/**
 * Reads the total every period while the page is visible (nothing is sent while it is hidden), one
 * cycle at a time. Each follower whose `seen` differs from the total read is told; when it follows,
 * the total becomes its `seen`; when it cannot, its `seen` stays and the next cycle comes after the
 * retry delay, so that it is told again. A failed read also waits for the retry delay.
 */
export class TotalWatch extends Poll {
  private readonly followers = new Set<Entry>();
  private reads = new AbortController();

  constructor(private readonly env: TotalWatchEnv) {
    super(env.scheduler);
  }

  /** (Re)starts: the first cycle comes one period later. */
  start(): void {
    this.stop();
    this.running = true;
    this.reads = new AbortController();
    this.schedule(this.period, this.generation);
  }

  /** Drops the cycle under way and aborts its read; followers stay until they stop. */
  override stop(): void {
    super.stop();
    this.reads.abort();
  }

  follow(seen: number | undefined, onChange: TotalChanged): TotalFollower {
    const entry: Entry = { seen, onChange, stop: () => this.followers.delete(entry) };
    this.followers.add(entry);
    return entry;
  }

  private get period(): number {
    return this.env.periodMs ?? TOTAL_PERIOD_MS;
  }

  protected async cycle(generation: number): Promise<void> {
    const current = () => this.current(generation);
    if (!current()) return;
    if (!this.env.isVisible()) return this.schedule(this.period, generation);
    let total: number | undefined;
    try {
      total = await this.env.read(this.reads.signal);
    } catch {
      return this.schedule(this.env.retryMs ?? TOTAL_RETRY_MS, generation);
    }
    if (!current()) return;
    let failed = false;
    if (total !== undefined) {
      for (const entry of [...this.followers]) {
        if (entry.seen !== undefined && entry.seen !== total && (await entry.onChange(total)) === false) {
          failed = true;
          continue;
        }
        if (!current()) return;
        entry.seen = total;
      }
    }
    this.schedule(failed ? (this.env.retryMs ?? TOTAL_RETRY_MS) : this.period, generation);
  }
}
