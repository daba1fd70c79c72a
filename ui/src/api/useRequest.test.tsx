import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Api } from "./client";
import { StorageModeContext } from "./StorageMode";
import { useRequest, type Request } from "./useRequest";

/** Requests held until the test answers them, each with its address and signal. */
interface Held {
  url: string;
  signal: AbortSignal | undefined;
  answer: (body: unknown, status?: number) => void;
}
let held: Held[];

beforeEach(() => {
  held = [];
  vi.stubGlobal(
    "fetch",
    (url: string, init: RequestInit) =>
      new Promise<Response>((resolve) =>
        held.push({
          url,
          signal: init.signal ?? undefined,
          answer: (body, status = 200) => resolve(new Response(JSON.stringify(body), { status })),
        }),
      ),
  );
});

afterEach(() => vi.unstubAllGlobals());

const load = (api: Api) => api.mode<string>("/value");
let current: Request<string>;
function Probe() {
  current = useRequest(load);
  return <p data-testid="shown">{current.failure !== undefined ? "failed" : (current.data ?? "…")}</p>;
}
const shown = () => screen.getByTestId("shown").textContent;

async function loaded(value: string) {
  render(<Probe />);
  await act(async () => held[0].answer(value));
  await waitFor(() => expect(shown()).toBe(value));
}

describe("useRequest", () => {
  it("loads under the storage mode's tree and aborts the request when the screen ends", () => {
    const view = render(
      <StorageModeContext.Provider value="cloud">
        <Probe />
      </StorageModeContext.Provider>,
    );
    expect(held.map((r) => r.url)).toEqual(["/cloud/value"]);
    expect(held[0].signal?.aborted).toBe(false);
    view.unmount();
    expect(held[0].signal?.aborted).toBe(true);
  });

  it.each<[string, unknown, number]>([
    ["a reply", "older", 200],
    ["a failure", { detail: "late" }, 500],
  ])("drops %s of a load that a newer one replaced", async (_, body, status) => {
    render(<Probe />);
    act(() => void current.reload());
    expect(held[0].signal?.aborted).toBe(true);
    await act(async () => held[1].answer("newer"));
    await waitFor(() => expect(shown()).toBe("newer"));
    await act(async () => held[0].answer(body, status));
    expect(shown()).toBe("newer");
  });

  it("shows a change at once and puts back the loaded data when the engine refuses it", async () => {
    await loaded("saved");
    let outcome!: Promise<unknown>;
    act(() => {
      outcome = current.change("asked", (api) => api.mode("/value", { method: "POST" }));
    });
    expect(shown()).toBe("asked");
    await act(async () => held[1].answer({ detail: "refused" }, 400));
    await expect(outcome).resolves.toMatchObject({ failure: { status: 400, message: "refused" } });
    expect(shown()).toBe("saved");
  });

  it("keeps a later change when an earlier one fails, and goes back to the last accepted one after that", async () => {
    await loaded("saved");
    const post = (api: Api) => api.mode("/value", { method: "POST" });
    act(() => void current.change("first", post));
    act(() => void current.change("second", post));
    await act(async () => held[1].answer({}, 500));
    expect(shown()).toBe("second");
    await act(async () => held[2].answer({}, 500));
    await waitFor(() => expect(shown()).toBe("saved"));
    act(() => void current.change("third", post));
    await act(async () => held[3].answer({}));
    act(() => void current.change("fourth", post));
    await act(async () => held[4].answer({}, 500));
    await waitFor(() => expect(shown()).toBe("third"));
  });
});
