import type { ComponentProps } from "react";
import { cx } from "./cx";

export interface ButtonProps extends ComponentProps<"button"> {
  variant?: "primary" | "secondary" | "ghost" | "danger";
  size?: "md" | "sm";
}

export function Button({ variant = "secondary", size = "md", className, type = "button", ...rest }: ButtonProps) {
  return (
    <button
      type={type}
      className={cx("k-btn", `k-btn--${variant}`, size === "sm" && "k-btn--sm", className)}
      {...rest}
    />
  );
}
