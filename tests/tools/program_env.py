"""The environment of a `vorlo` started by a test: every folder it writes lies under `root`."""
import os


def isolated_env(root, data, **extra):
    env = dict(os.environ, VORLO_HOME=data, HOME=root,
               XDG_DATA_HOME=os.path.join(root, "share"),
               XDG_CACHE_HOME=os.path.join(root, "cache"),
               XDG_CONFIG_HOME=os.path.join(root, "config"),
               WEBKIT_DISABLE_DMABUF_RENDERER="1", NO_AT_BRIDGE="1")
    env.update(extra)
    return env
