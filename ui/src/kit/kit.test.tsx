import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Card } from "./Card";
import { ConfirmDialog } from "./ConfirmDialog";
import { CopyField } from "./CopyField";
import { cx } from "./cx";
import { Drawer } from "./Drawer";
import { ProgressBar } from "./ProgressBar";
import { SearchField } from "./SearchField";
import { Toast } from "./Toast";

afterEach(() => vi.useRealTimers());

describe("cx", () => {
  it("joins only the given names", () => {
    expect(cx("a", false, "", null, undefined, "b")).toBe("a b");
  });
});

describe("ProgressBar", () => {
  it.each([
    [42.5, 43],
    [140, 100],
    [-3, 0],
    [Number.NaN, 0],
  ])("%d shows %d", (value, n) => {
    render(<ProgressBar value={value} label="Import" />);
    const bar = screen.getByRole("progressbar", { name: `Import: ${n}%` });
    expect(bar).toHaveAttribute("aria-valuenow", String(n));
    expect(bar.firstElementChild).toHaveStyle({ width: `${n}%` });
  });
});

describe("Drawer and ConfirmDialog", () => {
  function Fixture({ onDrawerClose }: { onDrawerClose: () => void }) {
    const [confirming, setConfirming] = useState(false);
    return (
      <>
        <button>opener</button>
        <Drawer open onClose={onDrawerClose} title="Souvenir">
          <button onClick={() => setConfirming(true)}>Supprimer</button>
        </Drawer>
        <ConfirmDialog
          open={confirming}
          title="Supprimer ?"
          confirmLabel="Supprimer définitivement"
          onConfirm={() => {}}
          onCancel={() => setConfirming(false)}
        />
      </>
    );
  }

  it("Escape closes only the confirmation, then the drawer", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    render(<Fixture onDrawerClose={onClose} />);
    expect(screen.getByRole("dialog", { name: "Souvenir" })).toHaveFocus();
    await user.click(screen.getByText("Supprimer"));
    expect(screen.getByRole("button", { name: "Cancel" })).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText("Supprimer")).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledOnce();
  });

  /** The name of what has the focus after each key. */
  async function focusAfter(keys: string[]): Promise<string[]> {
    const user = userEvent.setup();
    const seen: string[] = [];
    for (const key of keys) {
      await user.keyboard(key);
      const el = document.activeElement;
      seen.push(el === document.body || !el ? "<body>" : (el.getAttribute("aria-label") ?? el.textContent ?? ""));
    }
    return seen;
  }

  it.each([
    ["Tab", "{Tab}", ["Close", "Supprimer", "Close", "Supprimer"]],
    ["Shift+Tab", "{Shift>}{Tab}{/Shift}", ["Supprimer", "Close", "Supprimer", "Close"]],
  ])("%s cycles through the drawer's controls and never leaves it", async (_, key, expected) => {
    render(<Fixture onDrawerClose={() => {}} />);
    expect(await focusAfter(Array(4).fill(key))).toEqual(expected);
  });

  it.each([
    ["Tab", "{Tab}", ["Supprimer définitivement", "Cancel", "Supprimer définitivement"]],
    ["Shift+Tab", "{Shift>}{Tab}{/Shift}", ["Supprimer définitivement", "Cancel", "Supprimer définitivement"]],
  ])("%s stays in the confirmation over the drawer", async (_, key, expected) => {
    render(<Fixture onDrawerClose={() => {}} />);
    await userEvent.setup().click(screen.getByText("Supprimer"));
    expect(screen.getByRole("button", { name: "Cancel" })).toHaveFocus();
    expect(await focusAfter(Array(3).fill(key))).toEqual(expected);
  });

  it.each<[string, (dialog: HTMLElement) => void, boolean]>([
    ["a click on the backdrop closes the drawer", (dialog) => fireEvent.click(dialog, { clientX: 100, clientY: 50 }), true],
    ["a click on the drawer's own padding does not", (dialog) => fireEvent.click(dialog, { clientX: 500, clientY: 50 }), false],
    ["a click on its content does not", () => fireEvent.click(screen.getByText("inside"), { clientX: 100, clientY: 50 }), false],
  ])("%s", (_, click, closes) => {
    const onClose = vi.fn();
    render(
      <Drawer open onClose={onClose} title="T">
        <p>inside</p>
      </Drawer>,
    );
    const dialog = screen.getByRole("dialog");
    dialog.getBoundingClientRect = () => new DOMRect(400, 0, 480, 800);
    click(dialog);
    expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
  });

  it("gives the focus back to the opener when the drawer closes", () => {
    const tree = (open: boolean) => (
      <>
        <button>opener</button>
        <Drawer open={open} onClose={() => {}} title="T">
          <button>inside</button>
        </Drawer>
      </>
    );
    const { rerender } = render(tree(false));
    screen.getByText("opener").focus();
    rerender(tree(true));
    expect(screen.getByRole("dialog")).toHaveFocus();
    rerender(tree(false));
    expect(screen.getByText("opener")).toHaveFocus();
  });
});

describe("SearchField", () => {
  function Fixture() {
    const [value, setValue] = useState("");
    return (
      <>
        <input aria-label="other" />
        <p tabIndex={0}>elsewhere</p>
        <SearchField value={value} onChange={setValue} placeholder="Chercher" slashFocus />
      </>
    );
  }

  it('"/" elsewhere focuses the field and types nothing; in a field it is typed', async () => {
    const user = userEvent.setup();
    render(<Fixture />);
    const search = screen.getByRole("searchbox", { name: "Chercher" });
    screen.getByText("elsewhere").focus();
    await user.keyboard("/");
    expect(search).toHaveFocus();
    expect(search).toHaveValue("");
    await user.keyboard("a/b");
    expect(search).toHaveValue("a/b");
    await user.type(screen.getByLabelText("other"), "/");
    expect(screen.getByLabelText("other")).toHaveValue("/");
  });

  it("the clear button empties the text and refocuses the field", async () => {
    const user = userEvent.setup();
    render(<Fixture />);
    const search = screen.getByRole("searchbox");
    expect(screen.getByText("/")).toBeInTheDocument();
    await user.type(search, "abc");
    await user.click(screen.getByRole("button", { name: "Clear search" }));
    expect(search).toHaveValue("");
    expect(search).toHaveFocus();
  });
});

describe("Card", () => {
  it("clicks on Enter or Space only when the card itself has the focus", () => {
    const onClick = vi.fn();
    render(
      <Card role="button" tabIndex={0} onClick={onClick}>
        <button>inner</button>
      </Card>,
    );
    const card = screen.getByText("inner").parentElement!;
    fireEvent.keyDown(card, { key: "Enter" });
    fireEvent.keyDown(card, { key: " " });
    fireEvent.keyDown(screen.getByText("inner"), { key: "Enter" });
    expect(onClick).toHaveBeenCalledTimes(2);
  });

  it("lets the given key handler prevent the click", () => {
    const onClick = vi.fn();
    render(<Card role="button" tabIndex={0} onClick={onClick} onKeyDown={(e) => e.preventDefault()} data-testid="c" />);
    fireEvent.keyDown(screen.getByTestId("c"), { key: "Enter" });
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("Toast", () => {
  it("restarts its count when the message changes", () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    const { rerender } = render(<Toast message="un" onClose={onClose} />);
    act(() => vi.advanceTimersByTime(4000));
    rerender(<Toast message="deux" onClose={onClose} />);
    act(() => vi.advanceTimersByTime(4000));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1000));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("shows nothing for an empty message", () => {
    const { container } = render(<Toast message="" onClose={() => {}} />);
    expect(container).toBeEmptyDOMElement();
  });
});

describe("CopyField", () => {
  it.each([
    ["reads Copied for 1,500 ms after a copy", true, "Copied"],
    ["stays as it was when the copy fails", false, "Copy"],
  ])("%s", async (_, works, shown) => {
    vi.useFakeTimers();
    const writeText = vi.fn(async () => {
      if (!works) throw new Error("denied");
    });
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    render(<CopyField value="npx vorlo" label="Commande" />);
    await act(async () => screen.getByRole("button", { name: "Copy" }).click());
    expect(writeText).toHaveBeenCalledWith("npx vorlo");
    // Once the write has settled, the button tells its outcome.
    await act(() => writeText.mock.results[0].value.catch(() => {}));
    expect(screen.getByRole("button")).toHaveTextContent(shown);
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.getByRole("button")).toHaveTextContent("Copy");
    vi.unstubAllGlobals();
  });
});
