"""Sweeps on a real Dask cluster: a dask-scheduler and dask-worker processes started here, stopped by pid.

A worker killed mid-sweep loses nothing (Dask plays its tasks elsewhere);
a worker that cannot import dramolex gives one error naming it.
"""

import os
import signal
import subprocess
import sys
import time

import pandas as pd
import pytest

import dramolex

distributed = pytest.importorskip("distributed")

# Debian's tornado warns about its own event loop set-up inside distributed.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

CONFIG = {"rounds": 1500, "seed": 9, "replications": 4, "parameters": {"agents": [101, 201], "memory": [3, 5]}}


def start(args, env, log, cwd):
    return subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT, cwd=cwd)


def stop(process):
    if process.poll() is None:
        os.kill(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.kill(process.pid, signal.SIGKILL)
            process.wait()


def wait_for(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            pytest.fail(f"timed out waiting for {what}")
        time.sleep(0.1)


@pytest.fixture
def cluster(tmp_path):
    """Starts a scheduler on loopback; yields (address file, start_worker(env) -> Popen); stops them all."""
    scheduler_file = tmp_path / "scheduler.json"
    processes = []
    log = open(tmp_path / "cluster.log", "w")
    env = dict(os.environ)
    processes.append(
        start(
            [
                sys.executable,
                "-m",
                "distributed.cli.dask_scheduler",
                "--host",
                "127.0.0.1",
                "--port",
                "0",
                "--no-dashboard",
                "--scheduler-file",
                str(scheduler_file),
            ],
            env,
            log,
            tmp_path,
        )
    )
    wait_for(lambda: scheduler_file.exists() and scheduler_file.stat().st_size > 0, "the scheduler")

    def start_worker(worker_env=env):
        worker = start(
            [
                sys.executable,
                "-m",
                "distributed.cli.dask_worker",
                "--scheduler-file",
                str(scheduler_file),
                "--host",
                "127.0.0.1",
                "--nthreads",
                "1",
                "--no-nanny",
                "--no-dashboard",
            ],
            worker_env,
            log,
            tmp_path,
        )
        processes.append(worker)
        return worker

    try:
        yield scheduler_file, start_worker
    finally:
        for process in reversed(processes):
            stop(process)
        log.close()


def test_a_worker_killed_mid_sweep_loses_no_row(cluster):
    scheduler_file, start_worker = cluster
    local = dramolex.sweep(CONFIG)
    workers = [start_worker(), start_worker()]
    with distributed.Client(scheduler_file=str(scheduler_file), timeout="60s") as client:
        client.wait_for_workers(2, timeout=60)
        killed = []

        def kill_one_worker(done, total, rate, left):
            if not killed:
                killed.append(done)
                os.kill(workers[0].pid, signal.SIGKILL)

        remote = dramolex.sweep(CONFIG, executor=client.get_executor(), batch_seconds=0.0, progress=kill_one_worker)
    assert killed and workers[0].wait(timeout=10) == -signal.SIGKILL
    assert (remote["status"] == "done").all()
    pd.testing.assert_frame_equal(remote.drop(columns="seconds"), local.drop(columns="seconds"), check_exact=True)


def test_a_worker_without_dramolex_is_named_in_one_error(cluster, tmp_path):
    scheduler_file, start_worker = cluster
    bare = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    # The worker's Python must not find dramolex anywhere (an installed copy would hide the fault).
    check = subprocess.run([sys.executable, "-c", "import dramolex"], env=bare, cwd=tmp_path, capture_output=True)
    if check.returncode == 0:
        pytest.skip("dramolex is installed for this Python, so no worker can lack it")
    start_worker(bare)
    with distributed.Client(scheduler_file=str(scheduler_file), timeout="60s") as client:
        client.wait_for_workers(1, timeout=60)
        (address,) = client.scheduler_info()["workers"]
        with pytest.raises(dramolex.SweepFailed) as failed:
            dramolex.sweep(CONFIG, executor=client.get_executor(), batch_seconds=0.0)
    message = str(failed.value)
    assert f"Dask worker {address}" in message and "cannot import dramolex" in message
    assert "\n" not in message and len(failed.value.rows) == 0


def test_ctrl_c_cancels_the_tasks_on_the_cluster(cluster):
    scheduler_file, start_worker = cluster
    start_worker()
    with distributed.Client(scheduler_file=str(scheduler_file), timeout="60s") as client:
        client.wait_for_workers(1, timeout=60)

        def interrupt(*progress):  # "interrupt kernel" once the first task is back
            raise KeyboardInterrupt

        # 16 runs of about half a second: some 8 s of work on the one worker, unless cancelled.
        longer = dict(CONFIG, rounds=20000, parameters={"agents": [501, 1001], "memory": [3, 5]})
        with pytest.raises(dramolex.SweepInterrupted) as stopped:
            dramolex.sweep(longer, executor=client.get_executor(), batch_seconds=0.0, progress=interrupt)
        interrupted = time.monotonic()
        assert 1 <= len(stopped.value.rows) < 16
        # The other tasks leave the scheduler (cancelled, not played to the end) within about a second.
        # Tasks waiting or running; finished ones stay while the exception holds their futures. (A lambda:
        # cloudpickle sends it by value, and the scheduler cannot import this test module.)
        busy = lambda dask_scheduler: sum(  # noqa: E731
            task.state in ("waiting", "queued", "no-worker", "processing") for task in dask_scheduler.tasks.values()
        )
        wait_for(lambda: client.run_on_scheduler(busy) == 0, "the tasks to be cancelled", seconds=5)
        assert time.monotonic() - interrupted < 2.0
