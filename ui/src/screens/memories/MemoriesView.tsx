import type { MemoriesViewProps } from "../../frame/viewProps";

/** Placeholder: the view's page column, until the screen itself lands. */
export function MemoriesView(_props: MemoriesViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="memories">
      <div className="app-page" />
    </div>
  );
}
