// The yardstick of the program's start-up time: a process that links the physics library only,
// builds a world with one falling box, steps it once and exits. bench/start-budget times
// `bus_stunt --headless --frames 1` against it.
#include <btBulletDynamicsCommon.h>

#include <cstdio>

int main() {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    btBoxShape shape(btVector3(1, 1, 1));
    btVector3 inertia(0, 0, 0);
    shape.calculateLocalInertia(1.0f, inertia);
    btDefaultMotionState motion(btTransform(btQuaternion::getIdentity(), btVector3(0, 10, 0)));
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.0f, &motion, &shape, inertia));
    world.addRigidBody(&body);

    const btScalar dt = 1.0f / 50.0f;
    world.stepSimulation(dt, 1, dt);
    const bool fell = body.getWorldTransform().getOrigin().getY() < 10;
    world.removeRigidBody(&body);
    if (!fell) {
        std::fputs("bullet_start_anchor: the body did not move\n", stderr);
        return 1;
    }
    return 0;
}
