// A poll that runs one cycle at a time on injected timers.

export interface Scheduler {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** Runs one cycle at a time; a stop or restart drops whatever is under way. */
export abstract class Poll {
  private timer: unknown = null;
  protected generation = 0;
  protected running = false;

  constructor(private readonly timers: Scheduler) {}

  stop(): void {
    this.running = false;
    this.generation++;
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  protected schedule(ms: number, generation: number): void {
    if (!this.current(generation)) return;
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      void this.cycle(generation);
    }, ms);
  }

  protected current(generation: number): boolean {
    return this.running && generation === this.generation;
  }

  protected abstract cycle(generation: number): Promise<void>;
}
