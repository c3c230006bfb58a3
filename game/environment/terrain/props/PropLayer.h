// One layer of a ".prp" file: the models that grow where bit `layer` of the foliage map is set,
// how sparsely they are placed and how far they are drawn.
#pragma once

class FScope;
class PropModel;
class PropObject;

class PropLayer {
public:
    static constexpr int kMaxModels = 32;

    PropLayer() = default;
    PropLayer(const PropLayer&) = delete;
    PropLayer& operator=(const PropLayer&) = delete;
    ~PropLayer() { Clear(); }

    // Reads a "Layer" scope; models beyond the 32th are reported and left out.
    void Load(FScope* scope);
    // Destroys the models; the placement settings stay as they were.
    void Clear();
    // A spacing value as the file gives it: whole cells apart, or attempts per cell below 1.
    void ApplySpacing(float value);
    // Appends a model (owned from now on); false, with the model destroyed, when the layer is full.
    bool AddModel(PropModel* model);
    // Turns the weights into running shares that end at 1.
    void NormaliseFrequencies();
    // A prop for foliage cell (lx, lz), or null: chooses a model by a random draw and places it.
    PropObject* CreateObject(int lx, int lz, int half, float cellWidth);

    PropModel* mModels[kMaxModels] = {};
    int mModelCount = 0;
    int mSpacing = 1;
    int mPerCell = 1;
    float mMaxDist = 1.0f;
};
